import QtQuick
import Lakvora

// A state-machine animation whose controller and number input a game state object keeps. When the file
// has loaded, the controller (or null, for a file without that machine) is stored at once; with a
// controller, the machine is attached and the input (or null) stored too. The engine moves the input.
AnimationView {
    id: view
    required property QtObject game
    required property string stateMachine
    required property string input
    required property string controllerField
    required property string inputField

    onLoaded: animation => {
        const controller = animation.createController(view.stateMachine)
        view.game[view.controllerField] = controller
        if (!controller)
            return
        animation.attach(controller)
        view.game[view.inputField] = controller.findInput(view.input)
    }
}
