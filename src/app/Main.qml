import QtQuick
import Lakvora

// The one window, a plain one: nothing of the controls and their style is loaded before the first screen
// is drawn (the screens that use them bring them; the style and its amber come from qtquickcontrols2.conf).
Window {
    id: window
    title: MyApp.title
    // Start-up shows the window once it is full screen.
    visible: false
    color: "black"

    // The screen shown; a move replaces it whole, there is nothing to go back to.
    Item {
        id: stack
        objectName: "stack"
        // The window's size as it is set, not as the content item learns it from a later resize event: a
        // screen made before that is laid out, and its pictures decoded, at its real size.
        width: window.width
        height: window.height
        property Item currentItem: null
        readonly property int depth: currentItem ? 1 : 0
    }

    // Screens' files loaded ahead, by their URLs.
    property var prepared: ({})
    // Game screens rehearsed: each made once, hidden, while the splash waits, and gone on the next turn.
    // Its first opening then finds its types, font sizes and drawn layers ready, and only makes it.
    Item {
        id: rehearsals
        objectName: "rehearsals"
        visible: false
        width: window.width
        height: window.height
    }

    Connections {
        target: MyApp.navigator
        function onPreparing(url, rehearse) {
            const type = Qt.createComponent(url, Component.Asynchronous);
            window.prepared[url] = type;
            if (!rehearse)
                return;
            // A rehearsed screen starts nothing: no clock, no read, no sound.
            const rehearsal = () => {
                if (type.status !== Component.Ready)
                    return;
                const screen = type.createObject(rehearsals, {
                        "width": rehearsals.width,
                        "height": rehearsals.height,
                        "rehearsal": true
                    });
                if (screen)
                    screen.destroy();
            };
            if (type.status === Component.Loading)
                type.statusChanged.connect(rehearsal);
            else
                rehearsal();
        }
        function onMoved(url, args) {
            let type = window.prepared[url];
            if (!type || type.status !== Component.Ready)
                type = Qt.createComponent(url);
            if (type.status !== Component.Ready) {
                console.warn(type.errorString());
                return;
            }
            // Made at the window's size, so that what it lays out at its completion fits already.
            const screen = type.createObject(stack, Object.assign({
                        "width": stack.width,
                        "height": stack.height
                    }, args)) as Item;
            if (!screen)
                return;
            screen.width = Qt.binding(() => stack.width);
            screen.height = Qt.binding(() => stack.height);
            const before = stack.currentItem;
            stack.currentItem = screen;
            // Out of the window at once, gone on the next turn of the event loop.
            if (before) {
                before.parent = null;
                before.destroy();
            }
        }
        function onDialogRequested(url, args) {
            const type = Qt.createComponent(url);
            if (type.status !== Component.Ready) {
                console.warn(type.errorString());
                return;
            }
            // It opens itself, and goes when it closes.
            type.createObject(window.contentItem, args);
        }
    }
}
