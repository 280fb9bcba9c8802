import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lakvora

// A dialog never outlives its screen: a move closes it.
Dialog {
    id: dialog
    modal: true
    anchors.centerIn: Overlay.overlay
    // The style's pink buttons read at 4.3:1 on the white dialog, its darker shade at 6:1.
    Material.accent: Material.color(Material.Pink, Material.Shade700)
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
