import QtQuick
import Lakvora

// The bet option row, from its left end; shown only.
Item {
    id: options
    objectName: "betOptions"
    required property real w
    required property real h
    height: 0.075 * h

    component BetOption: Image {
        required property string path
        required property real w
        required property real h
        width: 0.07 * w
        height: 0.075 * h
        source: MyApp.asset(path)
        fillMode: Image.PreserveAspectCrop
        clip: true
    }

    Row {
        leftPadding: 0.025 * options.w
        spacing: 0.01 * options.w
        BetOption {
            objectName: "betOk"
            w: options.w
            h: options.h
            path: "assets/green_game/options/betok.png"
        }
        BetOption {
            objectName: "clear"
            w: options.w
            h: options.h
            path: "assets/green_game/options/clear.png"
        }
        BetOption {
            objectName: "double"
            w: options.w
            h: options.h
            path: "assets/green_game/options/double.png"
        }
    }
}
