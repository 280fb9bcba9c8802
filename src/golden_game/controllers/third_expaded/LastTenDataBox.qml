import QtQuick
import Lakvora

// The last ten results as the engine writes them, on their plate under the label.
Column {
    id: box
    objectName: "lastTenBox"
    required property real w
    required property real h
    required property string text
    spacing: 3

    Image {
        objectName: "lastTenLabel"
        anchors.horizontalCenter: parent.horizontalCenter
        height: 0.04 * box.h
        width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : 0
        source: MyApp.asset("assets/golden_game/demo/Last 10 Data.png")
    }
    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: plate.width
        height: plate.height
        Image {
            id: plate
            objectName: "lastTenPlate"
            width: 0.2 * box.w
            height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
            source: MyApp.asset("assets/golden_game/rive/bb.png")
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
