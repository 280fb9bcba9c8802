import QtQuick
import QtQuick.Controls
import Lakvora

// Leave the game or log out; a tap outside closes it with no action.
LakvoraDialog {
    id: dialog
    property string userName
    property var game: null
    objectName: "exitDialog"
    title: "Exit Confirmation"
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    ExitConfirmation {
        id: logic
        userName: dialog.userName
        game: dialog.game
        dialogOpen: dialog.visible
    }

    Label {
        text: "Are you sure you want to Exit?"
    }

    footer: DialogButtonBox {
        Button {
            objectName: "logout"
            text: "Logout"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: logic.logout()
        }
        Button {
            objectName: "exit"
            text: "Exit"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: logic.exit()
        }
    }
}
