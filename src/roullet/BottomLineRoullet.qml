import QtQuick
import Lakvora.Screens

// The bottom strip: two pictures and the exit button, the screen's one control, with the space shared
// around them.
Spread {
    id: strip
    objectName: "bottomStrip"
    required property real h
    signal exit
    height: 0.08 * h
    mode: Spread.Around

    PictureOfHeight {
        objectName: "notice"
        height: 0.08 * strip.h
        path: "assets/roullet/Group 249.png"
    }
    PictureOfHeight {
        objectName: "limits"
        height: 0.075 * strip.h
        path: "assets/roullet/Group 250.png"
    }
    PressablePicture {
        objectName: "exitButton"
        height: 0.055 * strip.h
        width: height / aspect
        source: "assets/roullet/Group 239.png"
        onClicked: strip.exit()
    }
}
