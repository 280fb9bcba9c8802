import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Templates as T
import Lakvora

ApplicationWindow {
    id: window
    title: MyApp.title
    // Start-up shows the window once it is full screen.
    visible: false
    color: "black"
    Material.primary: Material.Amber

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
    }

    Connections {
        target: MyApp.navigator
        function onMoved(url, args) {
            stack.replace(null, url, args, StackView.Immediate);
        }
        function onDialogRequested(url, args) {
            const type = Qt.createComponent(url);
            if (type.status !== Component.Ready) {
                console.warn(type.errorString());
                return;
            }
            const dialog = type.createObject(window.contentItem, args) as T.Popup;
            dialog.closed.connect(dialog.destroy);
            dialog.open();
        }
    }
}
