import QtQuick
import Lakvora.Screens

// The four bet option plates, the first at the left edge, the last at the right; shown only.
Spread {
    id: options
    objectName: "betOptions"
    required property real w
    required property real h
    width: w
    mode: Spread.Between

    PictureText {
        objectName: "take"
        width: 0.13 * options.w
        height: 0.052 * options.h
        source: "assets/golden_game/demo/take.png"
        shrinkOnly: true
    }
    Item {
        width: 0.2 * options.w + 0.14 * options.w
        height: 0.053 * options.h + 6
        PictureText {
            objectName: "cancelBet"
            y: 6
            width: 0.2 * options.w
            height: 0.053 * options.h
            source: "assets/golden_game/demo/cancelbet.png"
            shrinkOnly: true
        }
    }
    Item {
        width: 0.14 * options.w + 0.17 * options.w
        height: 0.042 * options.h + 7
        PictureText {
            objectName: "cancelSpecific"
            x: 0.14 * options.w
            y: 7
            width: 0.17 * options.w
            height: 0.042 * options.h
            source: "assets/golden_game/demo/cancelsb.png"
            shrinkOnly: true
        }
    }
    PictureText {
        objectName: "betOk"
        width: 0.13 * options.w
        height: 0.052 * options.h
        source: "assets/golden_game/demo/betok.png"
        shrinkOnly: true
    }
}
