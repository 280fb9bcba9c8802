import QtQuick
import Lakvora.Screens

// The ten latest results, oldest on the left, each over its round's multiplier. A list shorter than ten
// leaves the missing places as empty tiles.
Rectangle {
    id: strip
    objectName: "history"
    required property real w
    required property real h
    required property var results
    required property var multipliers
    width: 0.32 * w
    height: 0.12 * h
    color: "#fafafa"

    component Tile: Rectangle {
        property alias text: label.text
        width: 0.031 * strip.w // qmllint disable unqualified
        gradient: Gradient {
            GradientStop {
                position: 0.0
                color: "#c62828"
            }
            GradientStop {
                position: 0.5
                color: "#c62828"
            }
            GradientStop {
                position: 1.0
                color: "#8e0000"
            }
        }
        FittedText {
            id: label
            anchors.centerIn: parent
            width: parent.width - 2 // a hair of the tile's red on either side
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.weight: 600
            font.pixelSize: 22
        }
    }
    component LastDataNumbers: Tile {
        property var number
        height: 0.057 * strip.h // qmllint disable unqualified
        text: number === undefined ? "" : String(number)
    }
    component LastDataNumbers2: Tile {
        height: 0.056 * strip.h // qmllint disable unqualified
    }

    Spread {
        anchors.fill: parent
        orientation: Qt.Vertical
        Spread {
            objectName: "numberRow"
            width: strip.width
            height: 0.057 * strip.h
            mode: Spread.Around
            Repeater {
                model: 10
                LastDataNumbers {
                    required property int index
                    objectName: "number" + index
                    number: strip.results[index] // qmllint disable unqualified
                }
            }
        }
        Spread {
            objectName: "multiplierRow"
            width: strip.width
            height: 0.056 * strip.h
            mode: Spread.Around
            Repeater {
                model: 10
                LastDataNumbers2 {
                    required property int index
                    objectName: "multiplier" + index
                    text: index < strip.multipliers.length ? strip.multipliers[index] + "X" : "" // qmllint disable unqualified
                }
            }
        }
    }
}
