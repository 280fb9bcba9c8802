import QtQuick
import QtQuick.Controls
import Lakvora

// Sign-in over the login picture; the picture carries the controls, the areas here only take the taps.
Item {
    id: screen

    LoginPageState {
        id: logic
    }

    Image {
        anchors.fill: parent
        source: MyApp.asset("assets/auth/login.png")
        fillMode: Image.Stretch
    }

    component InputBox: Rectangle {
        id: box
        property rect place
        property alias label: label.text
        property alias labelSize: label.font.pixelSize
        property alias hint: input.placeholderText
        property alias inputName: input.objectName
        property alias text: input.text
        property bool secret: false
        // A grey that reads on the white box (4.6:1); the plain named grey reaches only 3.9:1.
        readonly property color grey: "#757575"
        x: place.x
        y: place.y
        width: place.width
        height: place.height
        radius: 3
        color: "white"
        Row {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                color: box.grey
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
                placeholderTextColor: box.grey
                echoMode: box.secret ? TextInput.Password : TextInput.Normal
                passwordCharacter: "\u2022"
            }
        }
    }

    component TapArea: ItemDelegate {
        property rect place
        x: place.x
        y: place.y
        width: place.width
        height: place.height
    }

    InputBox {
        id: userBox
        objectName: "userBox"
        place: SessionLayout.loginUserBox(screen.width, screen.height)
        label: "LAK  "
        hint: "Username"
        inputName: "userName"
    }
    InputBox {
        id: passwordBox
        objectName: "passwordBox"
        place: SessionLayout.loginPasswordBox(screen.width, screen.height)
        label: "           "
        labelSize: 10
        hint: "Password"
        inputName: "password"
        secret: true
    }
    TapArea {
        objectName: "loginArea"
        place: SessionLayout.loginArea(screen.width, screen.height)
        onClicked: logic.login(userBox.text, passwordBox.text)
    }
    TapArea {
        objectName: "exitArea"
        place: SessionLayout.loginExitArea(screen.width, screen.height)
        onClicked: logic.exitApp()
    }
    Item {
        readonly property rect place: SessionLayout.loginLogo(screen.width, screen.height)
        objectName: "logo"
        x: place.x
        y: place.y
        width: place.width
        height: place.height
        AnimationView {
            anchors.fill: parent
            source: "assets/auth/logo_animation.riv"
        }
    }
}
