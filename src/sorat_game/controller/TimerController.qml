import QtQuick

// The countdown panel: 12 below the top of its row, rounded at the top, the seconds over their label.
Item {
    id: timer
    required property real w
    required property real h
    required property int countdown
    width: panel.width
    height: panel.height + 12

    Item {
        id: panel
        objectName: "timerPanel"
        y: 12
        width: 0.1 * timer.w
        height: 0.13 * timer.h
        clip: true
        // Rounded at the top only: the lower corners lie below the clip.
        Rectangle {
            width: parent.width
            height: parent.height + 22
            radius: 22
            color: "#99000000"
            border.color: "#ccffffff"
            border.width: 1
        }
        Column {
            anchors.centerIn: parent
            Text {
                objectName: "countdown"
                anchors.horizontalCenter: parent.horizontalCenter
                text: timer.countdown
                color: "white"
                font.family: "DigitalDismay"
                font.pixelSize: 45
            }
            Text {
                objectName: "secondLeft"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Second Left"
                color: "green"
                font.pixelSize: 15
            }
        }
    }
}
