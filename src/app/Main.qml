import QtQuick
import QtQuick.Controls

ApplicationWindow {
    title: "Lakvora"
    color: "black"
    visible: true
}
