/*
 * Covers the steps between reading the settings and a visible window: choosing the Qt Quick
 * renderer, finding the asset pack and its fonts, loading the QML, placing the window on a monitor
 * and keeping a second kiosk off the same display. The functions are separate steps for a caller
 * to put in order, and they act largely through Qt's application-wide settings. The renderer's
 * choice goes deepest: chooseRenderer consults openGlIsSoftware, which answers from a cache file
 * or has a child run of the program look at OpenGL. That choice must be made before the first
 * Quick window exists, since Qt Quick takes its graphics API from then on as fixed.
 */
#include "startup.h"

#include "app/my_app.h"
#include "platform/system/log_text.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// The name begins with "lakvora." so that the rules of logFilterRules apply to it.
Q_LOGGING_CATEGORY(lcStartup, "lakvora.startup")

namespace lakvora::startup {

void prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (const MyApp *root = MyApp::instance())
        engine.addImageProvider(QStringLiteral("prepared"), root->pictureProvider());
}

// Null means that the QML did not load or that its root object is no window. The engine owns the
// window, so the pointer must not be used after the engine is gone.
QQuickWindow *loadWindow(QQmlApplicationEngine &engine)
{
    prepareEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Lakvora/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
}

namespace {

// value gives null for a number past the last screen, where indexing would be out of bounds. The
// primary screen can be null too, so callers must check.
QScreen *screenAt(int screenIndex)
{
    return screenIndex < 0 ? QGuiApplication::primaryScreen() : QGuiApplication::screens().value(screenIndex);
}

// Two thirds of the screen in a window, in its middle: large enough to play in, small enough to see around.
QRect windowGeometry(const QScreen &screen, bool windowed)
{
    if (!windowed)
        return screen.geometry();
    // The available area leaves out panels. An area of 1920x1040 at (0,40) gives a window of
    // 1280x693, set in by 320 and 173, so at (320,213).
    const QRect area = screen.availableGeometry();
    const QSize size = area.size() * 2 / 3;
    return QRect(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

} // namespace

// The size in device pixels, known before there is a window: 1280x720 at a pixel ratio of 1.5 is
// 1920x1080. It shares windowGeometry with enterFullScreen, so the same arguments describe the
// same window. An invalid size when there is no such screen.
QSize windowPixels(int screenIndex, bool windowed)
{
    const QScreen *screen = screenAt(screenIndex);
    return screen ? windowGeometry(*screen, windowed).size() * screen->devicePixelRatio() : QSize();
}

bool enterFullScreen(QQuickWindow &window, int screenIndex, bool windowed, QString &error)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *screen = screenAt(screenIndex);
    if (!screen) {
        // Asking for monitor 2 where there are two gives "--screen 2: there are 2 screens (0 to
        // 1)".
        error = screenIndex < 0 ? QStringLiteral("no screen to show the window on")
                                : QStringLiteral("--screen %1: there are %2 screens (0 to %3)")
                                      .arg(screenIndex)
                                      .arg(screens.size())
                                      .arg(screens.size() - 1);
        return false;
    }
    // Screen and geometry are set before the window is shown, so that it opens on the chosen
    // monitor and need not move there.
    window.setScreen(screen);
    window.setGeometry(windowGeometry(*screen, windowed));
    if (windowed) {
        window.show();
        return true;
    }
    window.showFullScreen();
    return true;
}

// Loads the font files and gathers the names, but leaves the substitutions to nameFonts. A font
// that fails is noted and the rest still load, so a poor pack does not stop the start.
PackFonts addFonts(const QString &assetRoot)
{
    const QDir fonts(QDir(assetRoot).filePath(QStringLiteral("fonts")));
    QFile mapFile(fonts.filePath(QStringLiteral("families.json")));
    if (!mapFile.open(QIODevice::ReadOnly)) {
        // A pack copied without its fonts folder: every digit and title would quietly change its face.
        qCWarning(lcStartup).noquote() << "The asset pack" << assetRoot
                                       << "has no fonts/families.json: the screens' digits and titles are drawn in a stand-in font;"
                                          " copy the pack's fonts/ folder with it (cp -rL follows the installed pack's links)";
        return {{}, {QStringLiteral("fonts/families.json")}};
    }
    PackFonts loaded;
    const QJsonObject map = QJsonDocument::fromJson(mapFile.readAll()).object();
    // The key is the family name the screens ask for, the value its file in the fonts folder.
    for (auto it = map.begin(); it != map.end(); ++it) {
        // A negative id means the file could not be loaded. A file that yields no family counts as
        // failed as well.
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(it.value().toString()));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCWarning(lcStartup).noquote() << "Font" << fonts.filePath(it.value().toString()) << "for" << it.key()
                                           << "could not be loaded: the screens draw it in a stand-in font";
            loaded.failed.append(it.key());
            continue;
        }
        // An operator's pack may bring the original font, whose family already has the name.
        if (families.constFirst() != it.key())
            loaded.families.append({it.key(), families.constFirst()});
    }
    return loaded;
}

// Makes a request for `name` fall back to the family the file really holds. The failed names are
// passed through for the caller to report.
QStringList nameFonts(const PackFonts &fonts)
{
    for (const auto &[name, family] : fonts.families)
        QFont::insertSubstitution(name, family);
    return fonts.failed;
}

QStringList loadFonts(const QString &assetRoot)
{
    return nameFonts(addFonts(assetRoot));
}

// Loads the OpenGL drivers into the calling process, which is why the kiosk has a child run do it.
// The offscreen surface lets a context become current without a window. Empty when no context can
// be made.
QString openGlRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    // The text belongs to OpenGL, so it is copied while the context is still current.
    QString renderer = QString::fromLatin1(reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    return renderer;
}

namespace {

// The context is made by a child run of this program: the OpenGL drivers it loads (Mesa and LLVM, some
// 50 MB) would otherwise stay in the kiosk for its whole run, and a driver that crashes takes the child
// with it, not the kiosk.
bool probeOpenGlIsSoftware()
{
    QProcess child;
    // The child's error output goes to the kiosk's own; only its standard output is read as the
    // answer.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--opengl-renderer")});
    // An answer needs an end within 10 seconds, no crash and exit code 0. A child that could not
    // be started fails the first test.
    const bool answered = child.waitForFinished(10000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!answered) {
        // Ends a child that still hangs and waits briefly for it to go. Without an answer the
        // result is software, which needs no OpenGL.
        child.kill();
        child.waitForFinished(1000);
        qCWarning(lcStartup).noquote()
            << "OpenGL could not be asked (the check ended without an answer): the screens use the software renderer";
        return true;
    }
    const QString renderer = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    if (renderer.isEmpty())
        return false; // no OpenGL at all: Qt Quick finds its own way
    qCInfo(lcStartup).noquote() << "OpenGL renderer:" << sys::forLog(renderer);
    const QString name = renderer.toLower();
    // llvmpipe, softpipe and swr are Mesa's renderers that draw on the processor. The name was put
    // in lower case because these tests mind the case.
    return name.contains(QLatin1String("llvmpipe")) || name.contains(QLatin1String("softpipe")) || name.contains(QLatin1String("software"))
           || name.contains(QLatin1String("swr"));
}

// A file that cannot be opened reads as empty, so callers need no test of their own.
QString firstLine(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine()).trimmed() : QString();
}

// What OpenGL's answer here depends on, read without OpenGL: the X server (a virtual one has no GPU), the
// extensions through which a client draws on the GPU directly, the GPUs and their kernel drivers, and the
// installed OpenGL drivers, which an upgrade changes.
QString openGlFingerprint()
{
    QStringList facts;
    // Null on a platform other than X11; the fingerprint then consists of the GPU and library
    // facts.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection()) {
        xcb_connection_t *connection = x11->connection();
        const xcb_setup_t *setup = xcb_get_setup(connection);
        // The vendor text has no terminating zero, so its length must be passed along.
        facts << QString::fromLatin1(xcb_setup_vendor(setup), xcb_setup_vendor_length(setup)) + u' '
                     + QString::number(setup->release_number);
        for (const char *name : {"DRI3", "DRI2", "GLX"}) {
            // Waits for the server's reply, one round trip per name. The reply is ours to free; a
            // null one, after an error, counts as not present.
            xcb_query_extension_reply_t *reply =
                xcb_query_extension_reply(connection, xcb_query_extension(connection, uint16_t(std::strlen(name)), name), nullptr);
            facts << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(reply && reply->present ? 1 : 0);
            std::free(reply);
        }
    }
    const QDir drm(QStringLiteral("/sys/class/drm"));
    // "card?" takes card0 but not connectors such as card0-HDMI-A-1, whose coming and going would
    // change the fingerprint. The entries come sorted by name, which keeps the text the same
    // between starts.
    for (const QString &node :
         drm.entryList({QStringLiteral("renderD*"), QStringLiteral("card?")}, QDir::System | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString device = drm.filePath(node + QStringLiteral("/device"));
        // The driver is the last part of its link's target: one ending in /drivers/i915 gives
        // "i915".
        facts << node + u' ' + QFileInfo(device + QStringLiteral("/driver")).symLinkTarget().section(u'/', -1) + u' '
                     + firstLine(device + QStringLiteral("/vendor")) + u' ' + firstLine(device + QStringLiteral("/device"));
    }
    for (const QString &library : {QStringLiteral("libGLX_mesa.so.0"), QStringLiteral("libGLX_nvidia.so.0"), QStringLiteral("dri")}) {
        for (const QString &folder :
             {QStringLiteral("/usr/lib/x86_64-linux-gnu"), QStringLiteral("/usr/lib/aarch64-linux-gnu"), QStringLiteral("/usr/lib64")}) {
            // The canonical path follows links to the real file, so a link moved to another
            // library version changes the fingerprint, as do a new size or time.
            if (const QFileInfo file(QDir(folder).filePath(library)); file.exists())
                facts << QStringLiteral("%1 %2 %3")
                             .arg(file.canonicalFilePath())
                             .arg(file.size())
                             .arg(file.lastModified().toSecsSinceEpoch());
        }
    }
    return facts.join(QStringLiteral("; "));
}

} // namespace

// The cache file holds one line: the fingerprint's SHA-256 in hex, a space, and "software" or
// "opengl". A missing file, a line of other than two words or another key leads to a probe, whose
// answer replaces the line.
bool openGlIsSoftware(const QString &cacheFile, const QString &fingerprint, const std::function<bool()> &probe)
{
    const QString key = QString::fromLatin1(QCryptographicHash::hash(fingerprint.toUtf8(), QCryptographicHash::Sha256).toHex());
    if (const QStringList cached = firstLine(cacheFile).split(u' '); cached.size() == 2 && cached[0] == key)
        return cached[1] == QLatin1String("software");
    const bool software = probe();
    QDir().mkpath(QFileInfo(cacheFile).path());
    // Written whole or not at all: a torn file would only cost another probe, but a wrong word would stick.
    QSaveFile file(cacheFile);
    // If the file cannot be written the answer still holds for this run, and the next start probes
    // again.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral("%1 %2\n").arg(key, software ? QStringLiteral("software") : QStringLiteral("opengl")).toUtf8());
        file.commit();
    }
    return software;
}

// Needs the application object, for the platform's name. Returns "default" where the choice is
// left to Qt Quick.
QString chooseRenderer(const QString &choice)
{
    const auto softwareOpenGl = [] {
        const QString cache = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("opengl"));
        return openGlIsSoftware(cache, openGlFingerprint(), probeOpenGlIsSoftware);
    };
    // The tests run from cheap to dear: softwareOpenGl, which may start a child and wait for it,
    // comes last and is skipped when the choice is explicit, QT_QUICK_BACKEND is set or the
    // platform is not xcb.
    if (choice == QLatin1String("software")
        || (choice == QLatin1String("auto") && !qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
            && QGuiApplication::platformName() == QLatin1String("xcb") && softwareOpenGl())) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return QStringLiteral("software");
    }
    if (choice == QLatin1String("opengl"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    return choice == QLatin1String("auto") ? QStringLiteral("default") : choice;
}

// A given folder wins and is made absolute, so a later change of the working directory does not
// matter.
QString assetRoot(const QString &given)
{
    if (!given.isEmpty())
        return QDir(given).absolutePath();
    // Looked for relative to the program: /usr/bin gives /usr/share/lakvora. It counts only if it
    // has an assets folder; otherwise the build's own path is used.
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/lakvora"));
    if (QFileInfo(installed + QStringLiteral("/assets")).isDir())
        return QDir(installed).canonicalPath();
    return QStringLiteral(LAKVORA_BUILD_ASSET_ROOT);
}

// Reads nothing but the environment, so it can be asked before the application object is made,
// which would abort without a display. Empty means nothing is missing.
QString missingDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Platforms such as offscreen need no display. With the variable unset a display is assumed to
    // be needed.
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return {};
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return QStringLiteral("there is no display to show the kiosk on: neither DISPLAY nor WAYLAND_DISPLAY is set. Start it in the "
                          "kiosk user's graphical session (the systemd user unit does), or name a display with DISPLAY=:0");
}

// Defined here, where QLockFile is a complete type, as destroying the pointer to it requires.
// Destruction also releases the lock, so the object must live as long as the kiosk.
InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() = default;

bool showsOnScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

// One lock per platform and display, so kiosks on two displays can run side by side. Runs that
// show nothing take no lock.
bool InstanceLock::acquire(QString &error)
{
    if (!showsOnScreen())
        return true;
    const QString platform = QGuiApplication::platformName();
    QString display = qEnvironmentVariable(platform.startsWith(u"wayland") ? "WAYLAND_DISPLAY" : "DISPLAY");
    // Makes the display's name fit for a file name, as it may hold colons or slashes: ":0" becomes
    // "_0" and the file "lakvora-xcb-_0.lock".
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    m_file = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("lakvora-%1-%2.lock").arg(platform, display)));
    // A lock left by a killed kiosk is taken over: the file names its process, which is gone.
    m_file->setStaleLockTime(0);
    // A wait of 0: a second kiosk is told at once.
    if (m_file->tryLock(0))
        return true;
    qint64 pid = 0;
    QString host, application;
    m_file->getLockInfo(&pid, &host, &application);
    error = QStringLiteral("Lakvora runs on this display already (process %1); this one ends").arg(pid);
    m_file.reset();
    return false;
}

// The override cursor applies to the whole application, above what single items ask for. In a
// window the pointer stays, whatever the setting says.
void applyCursor(bool showCursor, bool windowed)
{
    if (!showCursor && !windowed)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

} // namespace lakvora::startup
