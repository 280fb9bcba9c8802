#pragma once

#include <QLoggingCategory>

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QQmlEngine;
class QQmlApplicationEngine;
class QQuickWindow;
class QLockFile;

// Start-up and configuration lines.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace lakvora::startup {

// What every engine of the program needs before it loads a file of ours.
void prepareEngine(QQmlEngine &engine);

// The window, loaded hidden: nothing is drawn before it is full screen. nullptr when it cannot be made.
QQuickWindow *loadWindow(QQmlApplicationEngine &engine);

// Puts the window on its monitor (-1: the primary one) covering it, then shows it in full-screen state. The
// geometry is set first because without a window manager (a bare X server) the state alone changes nothing.
bool enterFullScreen(QQuickWindow &window, int screenIndex, bool windowed, QString &error);
// The size in pixels the window will have there (none without such a screen): what the splash's picture
// is decoded at ahead of the window.
QSize windowPixels(int screenIndex, bool windowed);

// Makes the font families of the pack (fonts/families.json: family name to font file) known under the
// names the screens use. Returns the families it could not load, or the map itself when the pack has none;
// each is logged.
QStringList loadFonts(const QString &assetRoot);
// loadFonts in two steps: adding the pack's font files, which reads them and the system's font
// configuration (some 15 ms here) and may run on a worker while the window is made, then naming them on
// the GUI thread.
struct PackFonts {
    QList<std::pair<QString, QString>> families; // name the screens use, family of the file
    QStringList failed;
};
PackFonts addFonts(const QString &assetRoot);
QStringList nameFonts(const PackFonts &fonts);

// Chooses the scene-graph renderer before any window exists: "software", "opengl", or "auto", which takes
// the software renderer when OpenGL itself is drawn by the processor (Mesa's llvmpipe and the like): it
// repaints only what changed, where software OpenGL repaints the whole window every frame. A
// QT_QUICK_BACKEND in the environment wins over "auto". Returns the renderer chosen.
QString chooseRenderer(const QString &choice);

// OpenGL's name for what draws it here (GL_RENDERER), from a context of its own; empty without OpenGL.
// `lakvora --opengl-renderer` prints it, for the kiosk to ask without loading the drivers itself.
QString openGlRenderer();

// Whether OpenGL is drawn by the processor here. Asking OpenGL (`probe`) makes a whole context, with Mesa
// and its compiler loaded: some 100 ms of every start. The answer is kept in `cacheFile` for the machine
// and drivers that `fingerprint` describes and asked again only when they change.
bool openGlIsSoftware(const QString &cacheFile, const QString &fingerprint, const std::function<bool()> &probe);

// Why the toolkit cannot open a display here, before it tries (and aborts): neither DISPLAY nor
// WAYLAND_DISPLAY is set and no platform was chosen. Empty when there may be one.
QString missingDisplay();

// Whether the window is shown on a real display: off screen (tests, the gallery) nothing is shared with a
// user or a screen saver.
bool showsOnScreen();

// Holds the lock of one running kiosk per user and display while it lives.
class InstanceLock {
public:
    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    // Takes the lock of this user's display (the toolkit's platform and display name); false, with what
    // holds it in `error`, when another instance runs there.
    bool acquire(QString &error);

private:
    std::unique_ptr<QLockFile> m_file;
};

// A touch kiosk shows no mouse pointer over its screens unless asked to (a windowed run always shows it).
void applyCursor(bool showCursor, bool windowed);

// The folder holding assets/: the given one, else the pack installed beside the program, else the build's.
QString assetRoot(const QString &given);

} // namespace lakvora::startup
