import QtQuick
import Lakvora

// A picture of the pack given its width; its height follows the picture's proportions.
Image {
    required property string path
    source: MyApp.asset(path)
    height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
}
