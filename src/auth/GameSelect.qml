import QtQuick
import QtQuick.Controls
import Lakvora
import Lakvora.Screens

// The game menu: one picture, with invisible tap areas over its tiles.
Rectangle {
    id: screen
    required property string userName
    color: "black"

    GameSelectState {
        id: logic
        userName: screen.userName
        Component.onCompleted: start()
    }

    // Fitted, so centred with bars on a window of another shape than 16:9; every control below is placed on
    // the drawn picture.
    Image {
        objectName: "picture"
        anchors.fill: parent
        source: MyApp.asset("assets/auth/game-select.png")
        fillMode: Image.PreserveAspectFit
    }

    component Placed: ItemDelegate {
        property rect place
        x: place.x
        y: place.y
        width: place.width
        height: place.height
    }

    Item {
        readonly property rect place: SessionLayout.selectNamePlate(screen.width, screen.height)
        objectName: "namePlate"
        x: place.x
        y: place.y
        width: place.width
        height: place.height
        FittedText {
            objectName: "userName"
            anchors.centerIn: parent
            width: 0.88 * parent.width // inside the plate's rounded rim
            horizontalAlignment: Text.AlignHCenter
            text: screen.userName
            color: "white"
            font.pixelSize: Math.max(1, 0.016 * SessionLayout.selectPicture(screen.width, screen.height).width)
        }
    }
    Placed {
        objectName: "exitArea"
        place: SessionLayout.selectExitArea(screen.width, screen.height)
        onClicked: logic.openExitDialog()
    }
    // The game row (places 1 to 5) and the second row, which does nothing.
    Repeater {
        model: 10
        Placed {
            required property int index
            readonly property int row: Math.floor(index / 5)
            readonly property int place1: index % 5 + 1
            objectName: (row === 0 ? "game" : "second") + place1
            place: SessionLayout.selectTile(screen.width, screen.height, row, index % 5) // qmllint disable unqualified
            onClicked: {
                if (row === 0)
                    logic.openGame(place1); // qmllint disable unqualified
            }
        }
    }
}
