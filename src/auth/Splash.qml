import QtQuick
import Lakvora

// Five seconds of progress while the previous sign-in is checked.
Rectangle {
    id: screen
    color: "black"

    SplashState {
        id: logic
        Component.onCompleted: start()
    }

    Backdrop {
        path: logic.picture
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 30
        spacing: 0
        Item {
            id: logo
            objectName: "logo"
            width: screen.width
            height: 0.6 * screen.height
            AnimationView {
                anchors.fill: parent
                source: "assets/auth/logo_animation.riv"
            }
        }
        Item {
            width: 1
            height: 60
        }
        Rectangle {
            id: frame
            objectName: "progressFrame"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 0.51 * screen.width
            height: bar.height + 2 * border.width
            color: "transparent"
            border.color: "white"
            border.width: 2
            radius: 15
            Rectangle {
                id: bar
                x: frame.border.width
                y: frame.border.width
                width: frame.width - 2 * frame.border.width
                height: 14
                radius: 15
                color: "#e0e0e0" // grey 300
                clip: true
                Rectangle {
                    objectName: "progressFill"
                    width: parent.width * Math.min(1, logic.progress / 100)
                    height: parent.height
                    radius: 15
                    color: "#fbc02d" // yellow 700
                }
            }
        }
    }
}
