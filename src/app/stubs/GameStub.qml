import QtQuick
import QtQuick.Controls
import Lakvora

// A game's screen until its own is in place: runs what the real screen runs on opening, and shows the
// countdown and the recent results as text.
Rectangle {
    id: screen
    required property var game
    property string title
    color: "#101820"

    Component.onCompleted: {
        game.startTimer()
        game.getDataFromSP()
        if (game.generateListX)
            game.generateListX()
    }

    Column {
        anchors.centerIn: parent
        spacing: 0.03 * screen.height
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.title
            color: "#ffc107"
            font.pixelSize: 0.06 * screen.height
        }
        Text {
            objectName: "countdown"
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.game.countdown
            color: "white"
            font.pixelSize: 0.12 * screen.height
        }
        Text {
            objectName: "recentResults"
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.game.recentResults.join("   ")
            color: "white"
            font.pixelSize: 0.04 * screen.height
        }
    }
    Button {
        objectName: "exitControl"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 0.02 * screen.height
        text: "EXIT"
        onClicked: screen.game.exitDialog()
    }
}
