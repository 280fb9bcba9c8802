import QtQuick
import QtQuick.Controls
import Lakvora

// A dialog never outlives its screen: a move closes it.
Dialog {
    id: dialog
    modal: true
    anchors.centerIn: Overlay.overlay

    Connections {
        target: MyApp.navigator
        function onLeaving() {
            dialog.close()
        }
    }
}
