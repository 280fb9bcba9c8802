import QtQuick
import Lakvora

// A value plate: its picture with the figure "0", which no state of the game changes.
Item {
    id: plate
    required property real w
    required property real h
    required property string source
    width: 0.107 * w
    height: 0.1 * h

    Image {
        anchors.fill: parent
        source: MyApp.asset(plate.source)
        fillMode: Image.PreserveAspectCrop
        clip: true
    }
    Text {
        objectName: plate.objectName + "Value"
        x: 0.049 * plate.w
        y: 0.005 * plate.h
        text: "0"
        color: "white"
        font.pixelSize: 0.016 * plate.w
    }
}
