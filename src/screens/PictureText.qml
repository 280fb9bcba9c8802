import QtQuick
import Lakvora

// A picture from the asset pack with a text centred on it: plates, buttons, labels of the game screens.
Item {
    id: root
    // A path such as "assets/green_game/USER.png"; empty: no picture.
    property string source
    property alias text: label.text
    property alias label: label
    property alias fillMode: picture.fillMode
    // Height over width of the picture as stored, for boxes that keep its proportions.
    readonly property real aspect: picture.implicitWidth > 0 ? picture.implicitHeight / picture.implicitWidth : 1

    Image {
        id: picture
        anchors.fill: parent
        source: root.source ? MyApp.asset(root.source) : ""
        fillMode: Image.Stretch
        clip: fillMode === Image.PreserveAspectCrop
    }
    Text {
        id: label
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
    }
}
