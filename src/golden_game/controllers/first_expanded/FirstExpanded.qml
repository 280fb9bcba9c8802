import QtQuick

// The left column, from the top: the score board, the round clock and a chip box.
Column {
    id: column
    objectName: "leftColumn"
    required property real w
    required property real h
    required property int countdown
    required property bool boardAlert
    width: 0.26 * w + 6
    topPadding: 0.05 * h

    BoardBox {
        objectName: "score"
        anchors.horizontalCenter: parent.horizontalCenter
        w: column.w
        h: column.h
        label: "assets/golden_game/images/Score.png"
    }
    Item {
        width: 1
        height: 0.05 * column.h
    }
    TimeBox {
        anchors.horizontalCenter: parent.horizontalCenter
        w: column.w
        h: column.h
        countdown: column.countdown
        boardAlert: column.boardAlert
    }
    Item {
        width: 1
        height: 0.06 * column.h
    }
    ChipsContainer {
        anchors.horizontalCenter: parent.horizontalCenter
        w: column.w
        h: column.h
    }
}
