import QtQuick
import Lakvora
import Lakvora.Screens

// The roulette screen: the panels over the background, the wheel over the panels. Layout only: every value
// comes from RoulletProvider, every size from the window.
Item {
    id: screen
    objectName: "roulletGame"
    readonly property real w: width
    readonly property real h: height
    readonly property RoulletProvider provider: RoulletProvider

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
        path: "assets/roullet/bg.png"
    }

    // The panels: a top band of 3 parts in columns of 2 : 3 : 2, a bottom band of 2 parts.
    Row {
        objectName: "topBand"
        width: screen.w
        height: 0.6 * screen.h
        FirstRolletExpanded {
            width: 2 * screen.w / 7
            height: parent.height
            w: screen.w
            h: screen.h
            countdown: screen.provider.countdown
        }
        Item {
            objectName: "centreColumn"
            width: 3 * screen.w / 7
            height: parent.height
            AnimatedImage {
                objectName: "title"
                anchors.horizontalCenter: parent.horizontalCenter
                height: 0.13 * screen.h
                width: sourceSize.height > 0 ? height * sourceSize.width / sourceSize.height : 0
                source: MyApp.asset("assets/roullet/tovrin animation.gif")
                playing: visible
            }
        }
        ThirdExpandedRoullet {
            width: 2 * screen.w / 7
            height: parent.height
            w: screen.w
            h: screen.h
            lastFive: screen.provider.recentResultsText
        }
    }
    Item {
        objectName: "bottomBand"
        y: 0.6 * screen.h
        width: screen.w
        height: 0.4 * screen.h
        PictureOfHeight {
            objectName: "table"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 0.32 * screen.h
            path: "assets/roullet/table.png"
        }
        BottomLineRoullet {
            y: parent.height - height
            width: screen.w
            h: screen.h
            onExit: screen.provider.exitDialog()
        }
    }

    // The wheel, over the centre of the top band, loaded once per opening.
    ControlledAnimation {
        objectName: "wheel"
        x: (screen.w - width) / 2
        width: 0.36 * screen.w
        height: screen.h - 0.33 * screen.h
        source: "assets/roullet/rive/roullete_wheel.riv"
        game: screen.provider
        part: GameState.Wheel
    }
}
