#pragma once

// Every QML module of the program is a static plugin; a translation unit that loads our QML includes this
// once. A new screen module is added here and to lakvora_qml in src/CMakeLists.txt.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LakvoraPlugin)
Q_IMPORT_QML_PLUGIN(Lakvora_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Lakvora_GreenPlugin)
Q_IMPORT_QML_PLUGIN(Lakvora_GoldenPlugin)
Q_IMPORT_QML_PLUGIN(Lakvora_RoulletPlugin)
Q_IMPORT_QML_PLUGIN(Lakvora_SoratPlugin)
