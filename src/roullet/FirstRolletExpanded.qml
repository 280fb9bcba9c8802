import QtQuick
import Lakvora.Screens

// The left panel: the score plate, the countdown plate and eight chips, left-aligned and centred
// vertically between margins of 20.
Item {
    id: panel
    objectName: "leftPanel"
    required property real w
    required property real h
    required property int countdown

    Column {
        id: column
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 40
        topPadding: 0.05 * panel.h

        PictureText {
            objectName: "scorePlate"
            height: 0.13 * panel.h
            width: height / aspect
            source: "assets/roullet/score.png"
            label.objectName: "scoreText"
            text: ""
        }
        PictureText {
            objectName: "countdownPlate"
            width: 0.23 * panel.w
            height: 0.1 * panel.h
            source: "assets/roullet/tIMER 1.png"
            text: "00:" + panel.countdown
            label.objectName: "countdown"
            label.color: "white"
            label.font.family: "DigitalDismay"
            label.font.pixelSize: 0.035 * panel.h
        }
        Repeater {
            model: [["chip-1.png", "chip-5.png", "chip-10.png", "chip-50.png"], ["chip-100.png", "chip-500.png", "chip-1000.png", "chip-5000.png"]]
            Spread {
                required property var modelData
                width: column.width // qmllint disable unqualified
                height: 0.05 * panel.h // qmllint disable unqualified
                Repeater {
                    model: parent.modelData
                    ChipWidget {
                        required property string modelData
                        chip: modelData
                        h: panel.h // qmllint disable unqualified
                    }
                }
            }
        }
        Item {
            width: 1
            height: 0.05 * panel.h
        }
        PictureOfHeight {
            objectName: "placeBets"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 0.03 * panel.h
            path: "assets/roullet/Group 247.png"
        }
    }
}
