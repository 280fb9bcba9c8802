import QtQuick
import Lakvora
import Lakvora.Screens

// The green game's screen. Layout only: every value comes from GameProvider, every size from the window.
Item {
    id: screen
    objectName: "mainPage"
    readonly property real w: width
    readonly property real h: height
    // The root's object, looked up once; the screen never keeps game data of its own.
    readonly property GameProvider provider: GameProvider
    readonly property real band: h / 15

    // Made once hidden ahead of its first opening (the window's rehearsal): then it starts nothing.
    property bool rehearsal: false

    Component.onCompleted: {
        if (rehearsal)
            return;
        provider.startTimer();
        provider.getDataFromSP();
        provider.generateListX();
    }

    // Layers redrawn only when the window changes size.
    Backdrop {
        objectName: "background"
        path: "assets/green_game/bakcground.png"
    }
    // The main area: bands of 2 : 11 : 2, redrawn from the provider at every change.
    Spread {
        objectName: "topBand"
        width: screen.w
        height: 2 * screen.band
        mode: Spread.Between
        Item {
            objectName: "identifierClearance"
            width: 0.08 * screen.w
            height: 0.05 * screen.h
        }
        AnimationView {
            objectName: "title"
            width: 0.3 * screen.w
            height: 2 * screen.band
            source: "assets/green_game/rive/name.riv"
        }
        Item {
            width: closeButton.width + 0.02 * screen.w
            height: closeButton.height
            PressablePicture {
                id: closeButton
                objectName: "closeButton"
                width: 0.045 * screen.w
                height: width * aspect
                source: "assets/CLOSE.png"
                onClicked: screen.provider.exitDialog()
            }
        }
    }

    Row {
        objectName: "middleBand"
        y: 2 * screen.band
        height: 11 * screen.band

        Spread {
            objectName: "leftColumn"
            width: screen.w / 3
            height: parent.height
            orientation: Qt.Vertical
            FirstExpanded {
                w: screen.w
                h: screen.h
            }
            Item {
            }
            Item {
            }
        }
        Item {
            objectName: "centreColumn"
            width: screen.w / 3
            height: parent.height
            ControlledAnimation {
                objectName: "wheel"
                width: Math.min(0.38 * screen.w, parent.width)
                height: parent.height
                anchors.horizontalCenter: parent.horizontalCenter
                source: "assets/green_game/rive/08-01main.riv"
                game: screen.provider
                part: GameState.Wheel
            }
            ControlledAnimation {
                objectName: "slider"
                width: 0.065 * screen.w
                height: parent.height - 0.065 * screen.h
                anchors.horizontalCenter: parent.horizontalCenter
                source: "assets/green_game/rive/middle_slider.riv"
                game: screen.provider
                part: GameState.Pulse
            }
        }
        Spread {
            objectName: "rightColumn"
            width: screen.w / 3 - 0.01 * screen.w
            height: parent.height
            orientation: Qt.Vertical
            crossAlignment: Qt.AlignRight
            PictureText {
                objectName: "userPlate"
                width: 0.22 * screen.w
                height: 0.07 * screen.h
                source: "assets/green_game/USER.png"
                text: "LAK" + screen.provider.userName.toUpperCase()
                label.color: "white"
                label.font.bold: true
                label.font.pixelSize: 0.018 * screen.w
            }
            PictureText {
                objectName: "timerPlate"
                width: 0.105 * screen.w
                height: 0.19 * screen.h
                source: "assets/green_game/timer.png"
                text: screen.provider.countdown
                label.color: "white"
                label.font.bold: true
                label.font.pixelSize: 0.04 * screen.w
            }
            Rectangle {
                objectName: "rulesBox"
                width: 0.28 * screen.w
                height: 0.13 * screen.h
                color: "transparent"
                border.color: "#ffd700"
                border.width: 1
                radius: 4
                Text {
                    objectName: "rulesText"
                    anchors.centerIn: parent
                    horizontalAlignment: Text.AlignHCenter
                    text: "For Amusement Only. Your\n minimum Bet 10 and the\n maximum Bet is 50000"
                    color: "white"
                    font.pixelSize: 0.0145 * screen.w
                }
            }
            // Nothing takes the strip's place before the first read; a rehearsal makes it all the same.
            Loader {
                objectName: "historySlot"
                active: screen.rehearsal || screen.provider.recentResults.length > 0
                sourceComponent: LastTenData {
                    w: screen.w // qmllint disable unqualified
                    h: screen.h // qmllint disable unqualified
                    results: screen.provider.recentResults // qmllint disable unqualified
                    multipliers: screen.provider.multipliers // qmllint disable unqualified
                }
            }
            BettingOptions {
                width: parent.width
                w: screen.w
                h: screen.h
            }
        }
    }

    CoinExpanded {
        x: 0.04 * screen.w
        y: 13 * screen.band
        width: screen.w - 0.08 * screen.w
        height: 2 * screen.band
        w: screen.w
        h: screen.h
        wheelResult: screen.provider.wheelResult
        boardAlert: screen.provider.boardAlert
    }

    // Over the main area: where a narrow window makes them meet, the plates and the identifier stay whole.
    // The plates stand 0.075 W above the bottom, which at 16:9 is the top of the digit row's band; a
    // narrower monitor would lay them over the digits, so there they stand on that band.
    Item {
        objectName: "valuePlates"
        y: screen.h - Math.max(0.075 * screen.w, 2 * screen.band) - height
        width: 0.02 * screen.w + 3 * 0.107 * screen.w + 2 * 0.015 * screen.w
        height: 0.1 * screen.h
        Row {
            x: 0.02 * screen.w
            spacing: 0.015 * screen.w
            GameValue {
                objectName: "balancePlate"
                w: screen.w
                h: screen.h
                source: "assets/green_game/options/balance.png"
            }
            GameValue {
                objectName: "totalBetPlate"
                w: screen.w
                h: screen.h
                source: "assets/green_game/options/totalbet.png"
            }
            GameValue {
                objectName: "winningPlate"
                w: screen.w
                h: screen.h
                source: "assets/green_game/options/winning.png"
            }
        }
    }
    Text {
        objectName: "identifier"
        x: 10
        y: 10
        text: "ID: 5271534\nP ID: 5856661"
        font.pixelSize: 0.0135 * screen.w
    }
}
