import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lakvora

// A dialog never outlives its screen: a move closes it.
Dialog {
    id: dialog
    modal: true
    anchors.centerIn: Overlay.overlay
    // Its own plain background: the style's needs a shader effect, which the software renderer drops.
    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: 2
    }

    Connections {
        target: MyApp.navigator
        function onLeaving() {
            dialog.close();
        }
    }
}
