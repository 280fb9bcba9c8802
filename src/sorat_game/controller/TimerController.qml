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
            // The label's green reads only on something pale, the white seconds only on the dark panel: the
            // label has a pale plate of its own.
            Rectangle {
                objectName: "secondLeftPlate"
                anchors.horizontalCenter: parent.horizontalCenter
                width: secondLeft.implicitWidth + 12
                height: secondLeft.implicitHeight + 2
                radius: height / 2
                color: "white"
                Text {
                    id: secondLeft
                    objectName: "secondLeft"
                    anchors.centerIn: parent
                    text: "Second Left"
                    color: "green"
                    font.pixelSize: 15
                }
            }
        }
    }
}
