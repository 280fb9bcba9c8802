import QtQuick

// Shows an animation file of the asset pack in its box.
Item {
    property string source
    // Runs once, with the loaded animation, when the file has loaded.
    signal loaded(var animation)
}
