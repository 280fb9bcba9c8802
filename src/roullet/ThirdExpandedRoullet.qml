import QtQuick
import Lakvora.Screens

// The right panel: the winner plate, the last five results, and the take and bet-ok pictures, centred.
Item {
    id: panel
    objectName: "rightPanel"
    required property real w
    required property real h
    required property string lastFive
    // The small inner margin on the left.
    readonly property real margin: 8

    Column {
        id: column
        x: panel.margin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - panel.margin
        topPadding: 0.05 * panel.h

        PictureText {
            objectName: "winnerPlate"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 0.11 * panel.h
            width: height / aspect
            source: "assets/roullet/winner.png"
            label.objectName: "winnerText"
            text: ""
        }
        PictureText {
            objectName: "lastFivePlate"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 0.23 * panel.w
            height: 0.1 * panel.h
            source: "assets/roullet/tIMER 1.png"
            text: panel.lastFive
            label.objectName: "lastFive"
            label.color: "white"
            label.font.family: "DigitalDismay"
            label.font.pixelSize: 0.035 * panel.h
        }
        PictureOfHeight {
            objectName: "lastFiveLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 0.06 * panel.h
            path: "assets/roullet/Group 265.png"
        }
        Spread {
            width: column.width
            height: 0.05 * panel.h
            PictureOfHeight {
                objectName: "take"
                height: 0.05 * panel.h
                path: "assets/roullet/take.png"
            }
            PictureOfHeight {
                objectName: "betOk"
                height: 0.05 * panel.h
                path: "assets/roullet/betok.png"
            }
        }
        Item {
            width: 1
            height: 0.05 * panel.h
        }
        PictureOfHeight {
            objectName: "goodLuck"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 0.03 * panel.h
            path: "assets/roullet/Group 237.png"
        }
    }
}
