import QtQuick

// First screen until the session screens are in place.
Rectangle {
    color: "black"
    Text {
        anchors.centerIn: parent
        text: "Lakvora"
        color: "#ffc107"
        font.pixelSize: parent.height * 0.08
    }
}
