import QtQuick
import Lakvora
import Lakvora.Screens

// The number board, 1 to 9 then 0, centred as a group. While the win highlight is on, the latest result's
// button plays its highlight animation, started afresh each time the highlight comes on.
Item {
    id: board
    objectName: "numberBoard"
    required property real w
    required property real h
    property int wheelResult
    property bool winHighlight
    width: w

    component Buttons: Item {
        id: button
        required property real w
        required property real h
        required property int n
        property int wheelResult
        property bool winHighlight
        width: 0.08 * w + 8
        height: column.height

        Column {
            id: column
            x: 4
            Image {
                objectName: "fire" + button.n
                width: 0.08 * button.w
                height: 0.06 * button.h
                source: MyApp.asset("assets/golden_game/demo/firebox.png")
                fillMode: Image.Stretch
            }
            PictureText {
                objectName: "numberImage" + button.n
                anchors.horizontalCenter: parent.horizontalCenter
                width: 0.043 * button.w
                height: 0.1 * button.h
                source: "assets/golden_game/demo/select_numbers/" + button.n + ".png"
                shrinkOnly: true
                Loader {
                    anchors.fill: parent
                    active: button.winHighlight && button.n === button.wheelResult
                    sourceComponent: AnimationView {
                        objectName: "highlight" + button.n // qmllint disable unqualified
                        source: "assets/golden_game/rive/num_" + button.n + ".riv" // qmllint disable unqualified
                    }
                }
            }
        }
    }

    Row {
        objectName: "numberRow"
        anchors.horizontalCenter: parent.horizontalCenter
        Repeater {
            model: [1, 2, 3, 4, 5, 6, 7, 8, 9, 0]
            Buttons {
                required property int modelData
                objectName: "number" + modelData
                n: modelData
                w: board.w // qmllint disable unqualified
                h: board.h // qmllint disable unqualified
                wheelResult: board.wheelResult // qmllint disable unqualified
                winHighlight: board.winHighlight // qmllint disable unqualified
            }
        }
    }
}
