import QtQuick
import Lakvora

// A state-machine animation that a game moves: when the file has loaded, the game attaches the state machine
// its rules give for this part of the screen and keeps the inputs it sets. A redraw never reloads the file.
AnimationView {
    id: view
    required property GameState game
    // GameState.Wheel or GameState.Pulse.
    required property int part

    onLoaded: animation => view.game.attachAnimation(view.part, animation)
}
