import QtQuick
import Lakvora.Screens

// The right chip box: chips 100, 500, 500 and 5000 on their background; shown only.
Item {
    id: chips
    objectName: "rightChips"
    required property real w
    required property real h
    width: 0.26 * w + 6 // 6 kept free to its left
    height: 0.08 * h

    PictureText {
        objectName: "rightChipBox"
        x: 6
        width: 0.26 * chips.w
        height: chips.height
        source: "assets/golden_game/demo/coinrightbg.png"
        shrinkOnly: true
        Spread {
            y: 8 // 8 kept free above the row
            width: parent.width
            height: parent.height - 8
            mode: Spread.Around
            Repeater {
                model: [100, 500, 500, 5000]
                PictureOfWidth {
                    required property int index
                    required property int modelData
                    objectName: "rightChip" + index
                    width: 0.05 * chips.w // qmllint disable unqualified
                    path: "assets/golden_game/demo/coin_images/" + modelData + ".png"
                }
            }
        }
    }
}
