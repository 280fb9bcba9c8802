import QtQuick
import Lakvora
import Lakvora.Screens

// The ten latest results as pictures, oldest on the left. A missing element, or one that is not a result
// number, leaves its place empty.
Item {
    id: strip
    objectName: "strip"
    required property real w
    required property real h
    required property var results
    width: 0.47 * w
    height: 0.23 * h

    component LastDataImageWidget: PictureText {
        required property string picture
        required property real w
        required property real h
        width: 0.042 * w
        height: 0.078 * h
        source: picture
        shrinkOnly: true
    }

    PictureOfWidth {
        objectName: "stripBox"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        path: "assets/sorat_game/lastdatabox.png"
    }
    Spread {
        y: 0.085 * strip.h
        width: parent.width
        height: 0.078 * strip.h
        Repeater {
            model: 10
            LastDataImageWidget {
                required property int index
                objectName: "picture" + index
                picture: index < strip.results.length ? Images.soratPicture(strip.results[index]) : "" // qmllint disable unqualified
                w: strip.w // qmllint disable unqualified
                h: strip.h // qmllint disable unqualified
            }
        }
    }
}
