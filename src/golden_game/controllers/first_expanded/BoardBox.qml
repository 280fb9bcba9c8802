import QtQuick
import Lakvora.Screens

// A board: its label over a plate reading "0", which no state of the game changes.
Column {
    id: board
    required property real w
    required property real h
    required property string label
    spacing: 5

    PictureOfHeight {
        objectName: board.objectName + "Label"
        anchors.horizontalCenter: parent.horizontalCenter
        height: 0.03 * board.h
        path: board.label
    }
    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: plate.width
        height: plate.height
        PictureOfWidth {
            id: plate
            objectName: board.objectName + "Plate"
            width: 0.2 * board.w
            path: "assets/golden_game/rive/bb.png"
        }
        Text {
            objectName: board.objectName + "Text"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1 // 2 kept free above it
            text: "0"
            color: "black"
            font.family: "FalstaffMTStd"
            font.pixelSize: 0.014 * board.w
        }
    }
}
