import QtQuick
import Lakvora.Screens

// The left chip box: chips 1, 5, 10 and 50 on their background; shown only.
Item {
    id: chips
    objectName: "leftChips"
    required property real w
    required property real h
    width: 0.26 * w + 6 // 6 kept free to its right
    height: 0.08 * h

    PictureText {
        objectName: "leftChipBox"
        width: 0.26 * chips.w
        height: chips.height
        source: "assets/golden_game/demo/coinleftbg.png"
        shrinkOnly: true
        Spread {
            width: parent.width
            height: parent.height - 4 // 4 kept free below the row
            mode: Spread.Around
            Repeater {
                model: [1, 5, 10, 50]
                PictureOfWidth {
                    required property int modelData
                    objectName: "leftChip" + modelData
                    width: 0.05 * chips.w // qmllint disable unqualified
                    path: "assets/golden_game/demo/coin_images/" + modelData + ".png"
                }
            }
        }
    }
}
