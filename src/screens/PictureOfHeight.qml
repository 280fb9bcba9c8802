import QtQuick
import Lakvora

// A picture of the pack given its height; its width follows the picture's proportions.
Image {
    required property string path
    source: MyApp.asset(path)
    width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : 0
}
