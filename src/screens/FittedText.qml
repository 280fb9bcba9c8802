import QtQuick

// A text that stays on its plate: one that would run over its width shrinks just enough to fit, never below
// 60 % of its size (nor 10 px), and is cut with "…" where even that cannot hold it. A text that fits is left
// as it is.
Text {
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: Math.max(10, Math.round(font.pixelSize * 0.6))
    minimumPointSize: Math.max(8, Math.round(font.pointSize * 0.6))
    elide: Text.ElideRight
}
