import QtQuick
import "../first_expanded"

// The right column, from the top: the winner board, the last ten results and a chip box.
Column {
    id: column
    objectName: "rightColumn"
    required property real w
    required property real h
    required property string lastTenText
    width: 0.26 * w + 6
    topPadding: 0.05 * h

    BoardBox {
        objectName: "winner"
        anchors.horizontalCenter: parent.horizontalCenter
        w: column.w
        h: column.h
        label: "assets/golden_game/images/Winner.png"
    }
    Item {
        width: 1
        height: 0.05 * column.h
    }
    LastTenDataBox {
        anchors.horizontalCenter: parent.horizontalCenter
        w: column.w
        h: column.h
        text: column.lastTenText
    }
    Item {
        width: 1
        height: 0.04 * column.h
    }
    ChipContainer {
        anchors.horizontalCenter: parent.horizontalCenter
        w: column.w
        h: column.h
    }
}
