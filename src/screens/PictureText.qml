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
    // The picture centred at its own size, shrunk to fit when larger than the box (never enlarged).
    property bool shrinkOnly: false
    // Height over width of the picture as stored, for boxes that keep its proportions.
    readonly property real aspect: picture.implicitWidth > 0 ? picture.implicitHeight / picture.implicitWidth : 1

    Image {
        id: picture
        readonly property real shrink: implicitWidth > 0 && implicitHeight > 0 ? Math.min(1, root.width / implicitWidth, root.height / implicitHeight) : 1
        anchors.centerIn: parent
        width: root.shrinkOnly ? implicitWidth * shrink : root.width
        height: root.shrinkOnly ? implicitHeight * shrink : root.height
        source: root.source ? MyApp.asset(root.source) : ""
        fillMode: Image.Stretch
        clip: fillMode === Image.PreserveAspectCrop
    }
    FittedText {
        id: label
        anchors.centerIn: parent
        width: root.width
        horizontalAlignment: Text.AlignHCenter
    }
}
