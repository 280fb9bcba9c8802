import QtQuick
import Lakvora.Screens

// The bottom line: the left plate, the notice strip and the "Exit" plate, the line's only control.
Item {
    id: line
    objectName: "bottomLine"
    required property real w
    required property real h
    signal exit
    width: w
    readonly property real plateWidth: 0.085 * w

    Spread {
        x: 6
        width: line.width - 12
        height: line.height
        mode: Spread.Between
        PictureText {
            objectName: "leftPlate"
            width: line.plateWidth
            height: Math.min(0.15 * line.h, line.height)
            source: "assets/golden_game/images/left.png"
            shrinkOnly: true
            text: "0"
            label.objectName: "leftPlateText"
            label.color: "white"
            label.font.pixelSize: 0.013 * line.w
        }
        Item {
            width: line.width - 12 - 2 * line.plateWidth
            height: notice.height
            PictureText {
                id: notice
                objectName: "notice"
                x: 30
                width: parent.width - 60
                height: 0.065 * line.h
                source: "assets/golden_game/demo/bottam line.png"
                text: "FOR AMUSEMENT ONLY NO CASH VALUE."
                label.objectName: "noticeText"
                label.color: "black"
                label.font.pixelSize: 0.014 * line.w
            }
        }
        PressablePicture {
            objectName: "exitPlate"
            width: line.plateWidth
            height: Math.min(0.1 * line.h, line.height)
            source: "assets/golden_game/images/right.png"
            shrinkOnly: true
            text: "Exit"
            label.objectName: "exitText"
            label.color: "white"
            label.font.pixelSize: 0.013 * line.w
            onClicked: line.exit()
        }
    }
}
