import QtQuick
import QtQuick.Controls
import Lakvora

// Shows one animation file for its author: the default animation, or a state machine driven from the
// command line and from the field at the bottom ("input=value").
ApplicationWindow {
    id: window
    required property string source
    required property string stateMachine
    required property var inputs
    property var controller: null
    width: 900
    height: 900
    visible: true
    color: "#202020"
    title: "Lakvora animation preview: " + source

    function apply(name, value) {
        const input = controller ? controller.findInput(name) : null;
        if (!input) {
            status.text = "No input \"" + name + "\" in \"" + stateMachine + "\"";
            return;
        }
        input.value = value;
        status.text = name + " = " + value;
    }

    AnimationView {
        anchors.fill: parent
        anchors.bottomMargin: 60
        source: window.source
        onFailed: reason => status.text = reason
        onLoaded: animation => {
            status.text = "State machines: " + (animation.stateMachines.join(", ") || "none");
            if (!window.stateMachine)
                return;
            window.controller = animation.createController(window.stateMachine);
            if (!window.controller) {
                status.text = "No state machine \"" + window.stateMachine + "\"; it has: " + animation.stateMachines.join(", ");
                return;
            }
            animation.attach(window.controller);
            for (const name in window.inputs)
                window.apply(name, window.inputs[name]);
        }
    }

    Row {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.margins: 12
        spacing: 12
        TextField {
            width: 220
            enabled: window.controller !== null
            placeholderText: "input=value"
            onAccepted: {
                const at = text.lastIndexOf("=");
                if (at > 0)
                    window.apply(text.slice(0, at), Number(text.slice(at + 1)));
            }
        }
        Label {
            id: status
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
        }
    }
}
