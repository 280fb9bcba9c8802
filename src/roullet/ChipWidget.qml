import Lakvora.Screens

// One chip picture, shown only.
PictureOfHeight {
    required property string chip
    required property real h
    objectName: chip
    height: 0.05 * h
    path: "assets/roullet/chip/" + chip
}
