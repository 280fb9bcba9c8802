import QtQuick
import Lakvora
import Lakvora.Screens
import "controllers"
import "controllers/first_expanded"
import "controllers/third_expaded"

// The golden game's screen: seven layers over the background, back to front. Layout only: every value
// comes from GoldenProvider, every size from the window.
Item {
    id: screen
    objectName: "goldenGame"
    readonly property real w: width
    readonly property real h: height
    readonly property GoldenProvider provider: GoldenProvider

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
        path: "assets/golden_game/demo/BG.png"
    }
    // 1: the wheel centre, behind the wheel.
    ControlledAnimation {
        objectName: "wheelCentre"
        x: 0.435 * screen.w
        y: 0.22 * screen.h
        width: screen.w - 2 * 0.435 * screen.w
        height: 0.2 * screen.h
        fit: AnimationView.Fill
        source: "assets/golden_game/rive/wheel_midel.riv"
        game: screen.provider
        part: GameState.Pulse
    }
    // 2: the wheel.
    ControlledAnimation {
        objectName: "wheel"
        x: 0.3 * screen.w
        y: 0.01 * screen.h
        width: screen.w - 2 * 0.3 * screen.w
        height: 0.6 * screen.h
        fit: AnimationView.Fill
        source: "assets/golden_game/rive/wheel.riv"
        game: screen.provider
        part: GameState.Wheel
    }
    // 3: the pointer.
    AnimationView {
        objectName: "pointer"
        x: 0.48 * screen.w
        width: screen.w - 2 * 0.48 * screen.w
        height: 0.08 * screen.h
        fit: AnimationView.Fill
        source: "assets/golden_game/rive/casino_arrow.riv"
    }
    // 4: the title, in a box as large as the window, with the player's default fit.
    AnimationView {
        objectName: "title"
        width: screen.w
        height: screen.h
        source: "assets/golden_game/rive/tovrin.riv"
    }
    // 5 and 6: the side columns.
    FirstExpanded {
        w: screen.w
        h: screen.h
        countdown: screen.provider.countdown
        boardAlert: screen.provider.boardAlert
    }
    SecondExpanded {
        x: screen.w - width
        w: screen.w
        h: screen.h
        lastTenText: screen.provider.recentResultsText
    }
    // 7: the bottom panel, in bands of 1 : 2 : 1.
    Column {
        objectName: "bottomPanel"
        y: screen.h - height
        width: screen.w
        height: 0.32 * screen.h
        BettingOptions {
            w: screen.w
            h: screen.h
            height: 0.08 * screen.h
        }
        BettingButton {
            w: screen.w
            h: screen.h
            height: 0.16 * screen.h
            wheelResult: screen.provider.wheelResult
            winHighlight: screen.provider.winHighlight
        }
        BottomLineContainer {
            w: screen.w
            h: screen.h
            height: 0.08 * screen.h
            onExit: screen.provider.exitDialog()
        }
    }
}
