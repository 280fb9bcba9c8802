import QtQuick
import Lakvora
import Lakvora.Screens

// The chips panel: three rows of three chips, shown only. Chip 1 always carries the selection ring.
Column {
    id: panel
    objectName: "chipsPanel"
    required property real w
    required property real h
    width: 0.2 * w
    spacing: 0.04 * h

    // One chip picture; the selected one is cut round and ringed in white with a soft glow.
    component CoinWidget: Item {
        id: chip
        required property string path
        required property real w
        required property real h
        property bool selected: false
        width: 0.055 * w
        height: 0.1 * h

        // The ring: the picture cut to a circle, a white rim 1 wide and a white glow (spread 2, blur 2),
        // which reaches beyond the chip's box.
        Item {
            objectName: chip.objectName + "Ring"
            visible: chip.selected
            anchors.fill: parent
            RingedPicture {
                id: ring
                objectName: chip.objectName + "Circle"
                anchors.fill: parent
                anchors.margins: -ring.reach
                source: chip.selected ? MyApp.asset(chip.path) : ""
                rimWidth: 1
                color: "white"
                glowSpread: 2
                glowBlur: 2
            }
        }
        Image {
            visible: !chip.selected
            anchors.fill: parent
            source: chip.selected ? "" : MyApp.asset(chip.path)
            fillMode: Image.Stretch
        }
    }

    Repeater {
        model: [["chip1", "chip5", "chip10"], ["chip50", "chip100", "chip500"], ["chip1000", "chip5000", "trash"]]
        Spread {
            id: row
            required property var modelData
            width: panel.width // qmllint disable unqualified
            height: 0.1 * panel.h // qmllint disable unqualified
            mode: Spread.Between
            Repeater {
                model: row.modelData
                CoinWidget {
                    required property string modelData
                    objectName: modelData
                    path: "assets/green_game/chips/" + modelData + ".png"
                    w: panel.w // qmllint disable unqualified
                    h: panel.h // qmllint disable unqualified
                    selected: modelData === "chip1"
                }
            }
        }
    }
}
