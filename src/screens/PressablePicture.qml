import QtQuick
import QtQuick.Controls

// A picture with text that answers a tap with the usual pressed effect; `clicked` is its only action.
PictureText {
    id: root
    signal clicked

    ItemDelegate {
        objectName: root.objectName + "Tap"
        anchors.fill: parent
        padding: 0
        onClicked: root.clicked()
    }
}
