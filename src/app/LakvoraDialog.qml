import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lakvora

// A dialog never outlives its screen: a move closes it. Made to be shown: it opens once it is made and is
// destroyed once it has closed.
Dialog {
    id: dialog
    modal: true
    Component.onCompleted: open()
    onClosed: destroy()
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
