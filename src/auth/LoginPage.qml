import QtQuick
import QtQuick.Controls
import Lakvora

// Sign-in over the login picture; the picture carries the controls, the areas here only take the taps.
Item {
    id: screen
    readonly property real w: width
    readonly property real h: height

    LoginPageState { id: logic }

    Image {
        anchors.fill: parent
        source: MyApp.asset("assets/auth/login.png")
        fillMode: Image.Stretch
    }

    component InputBox: Rectangle {
        id: box
        property alias label: label.text
        property alias labelSize: label.font.pixelSize
        property alias hint: input.placeholderText
        property alias input: input
        width: 0.23 * screen.w
        height: 35
        radius: 3
        color: "white"
        Row {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                color: "grey"
                font.bold: true
                font.pixelSize: 12
            }
            TextField {
                id: input
                width: parent.width - label.width
                height: parent.height
                background: null
                topPadding: 0
                bottomPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                font.bold: true
                font.pixelSize: 14
                font.letterSpacing: 1.5
                placeholderTextColor: "grey"
            }
        }
    }

    // Left half: the two inputs and the login area, each centred across the half with its margins.
    Item {
        id: left
        width: screen.w / 2
        height: screen.h

        InputBox {
            id: userBox
            objectName: "userBox"
            x: (left.width - (0.18 * screen.w + width)) / 2 + 0.18 * screen.w
            y: 0.23 * screen.h
            label: "LAK  "
            hint: "Username"
            input.objectName: "userName"
        }
        InputBox {
            id: passwordBox
            objectName: "passwordBox"
            x: userBox.x
            y: userBox.y + userBox.height + 30
            label: "           "
            labelSize: 10
            hint: "Password"
            input.objectName: "password"
            input.echoMode: TextInput.Password
            input.passwordCharacter: "\u2022"
        }
        ItemDelegate {
            id: loginArea
            objectName: "loginArea"
            width: 0.16 * screen.w + 0.18 * screen.w
            height: 0.29 * screen.h + 0.085 * screen.h
            x: (left.width - width) / 2
            y: passwordBox.y + passwordBox.height
            onClicked: logic.login(userBox.input.text, passwordBox.input.text)
        }
    }

    // Right half: the exit area above the logo, the pair centred vertically.
    Item {
        id: right
        x: screen.w / 2
        width: screen.w / 2
        height: screen.h
        readonly property real columnHeight: exitArea.height + logo.height

        ItemDelegate {
            id: exitArea
            objectName: "exitArea"
            width: 0.05 * screen.w + 0.55 * screen.h
            height: 0.08 * screen.h + 0.07 * screen.h
            x: (right.width - width) / 2
            y: (right.height - right.columnHeight) / 2
            onClicked: logic.exitApp()
        }
        Item {
            id: logo
            objectName: "logo"
            height: 0.7 * screen.h
            width: right.width
            y: exitArea.y + exitArea.height
            AnimationView {
                anchors.fill: parent
                source: "assets/auth/logo_animation.riv"
            }
        }
    }
}
