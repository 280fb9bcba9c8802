import QtQuick
import Lakvora.Screens

// The option pictures in two rows, shown only.
Column {
    id: options
    objectName: "options"
    required property real w
    spacing: 2

    Spread {
        width: rowTwo.width
        height: Math.max(more.height, bet.height)
        mode: Spread.Between
        PictureOfWidth {
            id: more
            objectName: "more"
            width: 0.03 * options.w
            path: "assets/sorat_game/Icon-more.png"
        }
        Item {
            width: 15
            height: 1
        }
        PictureOfWidth {
            id: bet
            objectName: "bet"
            width: 0.085 * options.w
            path: "assets/sorat_game/Button-Bet.png"
        }
        Item {
            width: 10
            height: 1
        }
        PictureOfWidth {
            objectName: "take"
            width: 0.085 * options.w
            path: "assets/sorat_game/Button-Take.png"
        }
    }
    Row {
        id: rowTwo
        spacing: 10
        PictureOfWidth {
            objectName: "rebet"
            width: 0.085 * options.w
            path: "assets/sorat_game/Button-Rebet.png"
        }
        PictureOfWidth {
            objectName: "doubleUp"
            width: 0.085 * options.w
            path: "assets/sorat_game/Button-Double Up.png"
        }
        PictureOfWidth {
            objectName: "clear"
            width: 0.085 * options.w
            path: "assets/sorat_game/Button-Clear.png"
        }
    }
}
