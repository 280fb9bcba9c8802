import QtQuick
import Lakvora.Screens

// The black top bar: the fixed balance, the centre picture and the close button, the screen's one control.
Rectangle {
    id: bar
    objectName: "topBar"
    required property real w
    required property real h
    signal close
    width: w
    height: 0.07 * h
    color: "black"

    Spread {
        x: 15
        width: parent.width - 30
        height: parent.height
        mode: Spread.Between
        Rectangle {
            objectName: "balanceBox"
            width: 0.17 * bar.w
            height: 0.055 * bar.h
            radius: 5
            color: "transparent"
            border.color: "white"
            border.width: 1
            Text {
                objectName: "balance"
                anchors.centerIn: parent
                text: "BALANCE: 10000"
                color: "white"
                font.pixelSize: 15
            }
        }
        PictureOfHeight {
            objectName: "message"
            height: 0.06 * bar.h
            path: "assets/sorat_game/massage.png"
        }
        PressablePicture {
            objectName: "closeButton"
            height: 0.06 * bar.h
            width: height / aspect
            source: "assets/sorat_game/Icon-close.png"
            onClicked: bar.close()
        }
    }
}
