import QtQuick
import Lakvora.Screens

// The draw time and the min-max and play-win plates, whose figures are fixed.
Row {
    id: group
    objectName: "drawTimeGroup"
    required property real w
    required property real h
    required property string drawTime

    component Figure: Text {
        color: "white"
        font.pixelSize: 17
        font.bold: true
    }

    Text {
        objectName: "drawTime"
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 10
        rightPadding: 10
        horizontalAlignment: Text.AlignHCenter
        text: "DRAW TIME\n" + group.drawTime
        color: "white"
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }
    PictureOfWidth {
        id: minMax
        objectName: "minMaxPlate"
        anchors.verticalCenter: parent.verticalCenter
        width: 0.17 * group.w
        path: "assets/sorat_game/MIn-max.png"
        Spread {
            objectName: "minMaxFigures"
            y: parent.height - 30 - height
            width: 0.17 * group.w
            height: minFigure.height
            Item {
                width: 10
                height: 1
            }
            Figure {
                id: minFigure
                objectName: "minFigure"
                text: "0    "
            }
            Figure {
                objectName: "maxFigure"
                text: "0  "
            }
        }
    }
    Item {
        width: 5
        height: 1
    }
    PictureOfWidth {
        objectName: "playWinPlate"
        anchors.verticalCenter: parent.verticalCenter
        width: 0.18 * group.w
        path: "assets/sorat_game/Play-win.png"
        Spread {
            objectName: "playWinFigures"
            x: parent.width - width
            y: parent.height - height
            width: 0.15 * group.w
            height: 0.13 * group.h
            orientation: Qt.Vertical
            Figure {
                objectName: "playFigure"
                text: "0"
            }
            Figure {
                objectName: "winFigure"
                text: "0"
            }
        }
    }
}
