import QtQuick
import Lakvora
import Lakvora.Screens
import "controller"

// The Sorat screen: the top bar, the wheel band and the lower band (5 : 4 of what the bar leaves). Layout
// only: every value comes from SoratProvider, every size from the window.
Item {
    id: screen
    objectName: "soratGame"
    readonly property real w: width
    readonly property real h: height
    readonly property SoratProvider provider: SoratProvider
    readonly property real rest: h - 0.07 * h

    // Made once hidden ahead of its first opening (the window's rehearsal): then it starts nothing.
    property bool rehearsal: false

    Component.onCompleted: {
        if (rehearsal)
            return;
        provider.startTimer();
        provider.getDataFromSP();
    }

    Backdrop {
        objectName: "background"
        path: "assets/sorat_game/bg.png"
    }

    TopBarContaimer {
        w: screen.w
        h: screen.h
        onClose: screen.provider.exitDialog()
    }

    Item {
        objectName: "wheelBand"
        y: 0.07 * screen.h
        width: screen.w
        height: screen.rest * 5 / 9
        ControlledAnimation {
            objectName: "wheel"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 0.87 * screen.w
            height: parent.height
            fit: AnimationView.Fill
            source: "assets/sorat_game/rive/sorate.riv"
            game: screen.provider
            part: GameState.Wheel
        }
    }

    Column {
        objectName: "lowerBand"
        y: 0.07 * screen.h + screen.rest * 5 / 9
        width: screen.w
        topPadding: 4

        Spread {
            objectName: "rowOne"
            width: screen.w
            height: Math.max(strip.height, details.height)
            mode: Spread.Around
            LasttenData {
                id: strip
                w: screen.w
                h: screen.h
                results: screen.provider.recentResults
            }
            Column {
                id: details
                objectName: "details"
                spacing: 5
                MinMaxController {
                    w: screen.w
                    h: screen.h
                    drawTime: screen.provider.drawTime
                }
                FittedText {
                    objectName: "gameId"
                    // A long name must not push the column over the results strip beside it.
                    width: Math.min(implicitWidth, 0.92 * screen.w - strip.width)
                    leftPadding: 10
                    rightPadding: 10
                    text: "GAME ID:  " + screen.provider.userName
                    color: "white"
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
            }
        }
        Spread {
            objectName: "rowTwo"
            width: screen.w
            height: Math.max(timer.height, chips.height, options.height)
            mode: Spread.Between
            TimerController {
                id: timer
                w: screen.w
                h: screen.h
                countdown: screen.provider.countdown
            }
            CipContainer {
                id: chips
                w: screen.w
                h: screen.h
            }
            GameOptios {
                id: options
                w: screen.w
            }
            Item {
                width: 10
                height: 1
            }
        }
    }
}
