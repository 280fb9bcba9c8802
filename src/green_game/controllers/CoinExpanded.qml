import QtQuick
import Lakvora.Screens

// The digit row: ten buttons that show the pressed effect and do nothing else. The latest result and the
// board alert are handed in and not used.
Spread {
    id: row
    objectName: "digitRow"
    required property real w
    required property real h
    property int wheelResult
    property bool boardAlert
    mode: Spread.Around

    component CoinWidget: PressablePicture {
        required property string digit
        required property real w
        required property real h
        width: 0.065 * w
        height: 0.125 * h
        source: "assets/green_game/butonn green.png"
        text: digit
        label.font.bold: true
        label.font.pixelSize: 0.033 * w
    }

    Repeater {
        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0"]
        CoinWidget {
            required property string modelData
            objectName: "digit" + modelData
            digit: modelData
            w: row.w // qmllint disable unqualified
            h: row.h // qmllint disable unqualified
            onClicked: {
            }
        }
    }
}
