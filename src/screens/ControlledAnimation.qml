import QtQuick
import Lakvora

// A state-machine animation whose controller and number inputs a game state object keeps. When the file
// has loaded, the controller (or null, for a file without that machine) is stored at once; with a
// controller, the machine is attached and each input (or null) stored in its field, in the order given.
// The engine moves the inputs; a redraw never reloads the file.
AnimationView {
    id: view
    required property QtObject game
    required property string stateMachine
    required property string controllerField
    // Field of the game state object to the name of the input it keeps, such as ({ wheelInput: "num" }).
    required property var inputs

    onLoaded: animation => {
        const controller = animation.createController(view.stateMachine)
        view.game[view.controllerField] = controller
        if (!controller)
            return
        animation.attach(controller)
        for (const field in view.inputs)
            view.game[field] = controller.findInput(view.inputs[field])
    }
}
