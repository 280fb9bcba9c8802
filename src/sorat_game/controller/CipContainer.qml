import QtQuick
import Lakvora
import Lakvora.Screens

// The chip box: seven chips on their background, shown only.
Item {
    id: box
    required property real w
    required property real h
    width: 7 + 0.46 * w
    height: 0.034 * h + 0.13 * h

    component ChipsImageWidget: PictureOfWidth {
        required property string value
        required property real w
        objectName: "chip" + value
        width: 0.044 * w
        path: "assets/sorat_game/chips/" + value + ".png"
    }

    Image {
        objectName: "chipBox"
        x: 7
        y: 0.034 * box.h
        width: 0.46 * box.w
        height: 0.13 * box.h
        source: MyApp.asset("assets/sorat_game/chip_box.png")
        fillMode: Image.Stretch
        Spread {
            anchors.fill: parent
            Repeater {
                model: ["1", "2", "5", "10", "100", "500", "1000"]
                ChipsImageWidget {
                    required property string modelData
                    value: modelData
                    w: box.w // qmllint disable unqualified
                }
            }
        }
    }
}
