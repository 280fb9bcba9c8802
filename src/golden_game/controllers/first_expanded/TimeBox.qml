import QtQuick
import Lakvora
import Lakvora.Screens

// The round clock: the countdown on its plate, under the board animation while the board alert is on.
Column {
    id: box
    objectName: "timeBox"
    required property real w
    required property real h
    required property int countdown
    required property bool boardAlert
    spacing: 3

    PictureOfHeight {
        objectName: "timeLabel"
        anchors.horizontalCenter: parent.horizontalCenter
        height: 0.03 * box.h
        path: "assets/golden_game/images/Time.png"
    }
    Item {
        objectName: "timeStack"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(plate.width + 6, board.active ? board.width : 0)
        height: Math.max(plate.height, board.active ? board.height : 0)
        Item {
            anchors.centerIn: parent
            width: plate.width + 6
            height: plate.height
            PictureOfWidth {
                id: plate
                objectName: "timePlate"
                x: 6
                width: 0.2 * box.w
                path: "assets/golden_game/rive/bb.png"
            }
        }
        Loader {
            id: board
            anchors.centerIn: parent
            width: 0.24 * box.w
            height: 0.11 * box.h
            active: box.boardAlert
            sourceComponent: AnimationView {
                objectName: "boardAnimation"
                source: "assets/golden_game/rive/board.riv"
            }
        }
        Text {
            objectName: "countdown"
            anchors.centerIn: parent
            text: box.countdown
            color: "black"
            font.family: "DigitalDismay"
            font.pixelSize: 0.045 * box.h
        }
    }
}
