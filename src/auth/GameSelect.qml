import QtQuick
import QtQuick.Controls
import Lakvora

// The game menu: one picture, with invisible tap areas over its tiles.
Rectangle {
    id: screen
    required property string userName
    readonly property real w: width
    readonly property real h: height
    color: "black"

    GameSelectState {
        id: logic
        userName: screen.userName
        Component.onCompleted: start()
    }

    Image {
        anchors.fill: parent
        source: MyApp.asset("assets/auth/game-select.png")
        fillMode: Image.PreserveAspectFit
    }

    Item {
        id: topRow
        y: 0.08 * screen.h
        width: screen.w
        height: 0.08 * screen.h
        Item {
            objectName: "namePlate"
            x: 0.215 * screen.w
            width: 0.17 * screen.w
            height: parent.height
            Text {
                anchors.centerIn: parent
                text: screen.userName
                color: "white"
                font.pixelSize: Math.max(1, 0.016 * screen.w)
            }
        }
        ItemDelegate {
            objectName: "exitArea"
            x: (0.215 + 0.17 + 0.435) * screen.w
            width: 0.17 * screen.w
            height: parent.height
            onClicked: logic.openExitDialog()
        }
    }

    // Five areas spread evenly: equal space before, between and after them.
    component TileRow: Item {
        id: row
        property bool active
        width: screen.w
        height: 0.3 * screen.h
        readonly property real gap: (screen.w - 5 * 0.17 * screen.w) / 6
        Repeater {
            model: 5
            ItemDelegate {
                objectName: (row.active ? "game" : "second") + (index + 1)
                x: row.gap + index * (0.17 * screen.w + row.gap)
                width: 0.17 * screen.w
                height: row.height
                onClicked: if (row.active) logic.openGame(index + 1)
            }
        }
    }

    TileRow {
        id: gameRow
        y: topRow.y + topRow.height + 0.14 * screen.h
        active: true
    }
    TileRow {
        y: gameRow.y + gameRow.height + 15
        active: false
    }
}
