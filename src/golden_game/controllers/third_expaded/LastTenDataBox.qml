import QtQuick
import Lakvora.Screens

// The last ten results as the engine writes them, on their plate under the label.
Column {
    id: box
    objectName: "lastTenBox"
    required property real w
    required property real h
    required property string text
    spacing: 3

    PictureOfHeight {
        objectName: "lastTenLabel"
        anchors.horizontalCenter: parent.horizontalCenter
        height: 0.04 * box.h
        path: "assets/golden_game/demo/Last 10 Data.png"
    }
    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: plate.width
        height: plate.height
        PictureOfWidth {
            id: plate
            objectName: "lastTenPlate"
            width: 0.2 * box.w
            path: "assets/golden_game/rive/bb.png"
        }
        Text {
            objectName: "lastTenText"
            anchors.centerIn: parent
            text: box.text
            color: "black"
            font.family: "AbrilFatface"
            font.pixelSize: 0.014 * box.w
        }
    }
}
