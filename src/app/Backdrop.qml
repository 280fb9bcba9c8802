import QtQuick
import Lakvora

// A screen's background: its picture covers the screen, cut where the screen is narrower or wider. It is
// decoded at the screen's size (and kept so, see PreparedPictures), so that a frame copies it instead of
// scaling it.
Image {
    required property string path
    anchors.fill: parent
    fillMode: Image.PreserveAspectCrop
    sourceSize.width: width
    sourceSize.height: height
    source: MyApp.asset(path)
}
