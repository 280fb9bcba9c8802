import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lakvora

ApplicationWindow {
    id: window
    title: MyApp.title
    // Start-up shows the window once it is full screen.
    visible: false
    color: "black"
    locale: Qt.locale("en_US")
    Material.primary: Material.Amber

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
    }

    Connections {
        target: MyApp.navigator
        function onMoved(url, args) {
            stack.replace(null, url, args, StackView.Immediate)
        }
    }
}
