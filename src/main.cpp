#include "app/gallery.h"
#include "app/my_app.h"
#include "app/qml_plugins.h"
#include "app/settings.h"
#include "app/startup.h"
#include "auth/splash.h"
#include "platform/animation/animation_view.h"
#include "platform/store/store_instance.h"
#include "platform/system/log_text.h"
#include "platform/system/screen_awake.h"

#include <QDir>
#include <QFuture>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QTextStream>

#include <cstdlib>

using namespace lakvora;

namespace {

QtMessageHandler toolkitStarting = nullptr;

// The toolkit ends the program when it cannot open the display it was given; one plain line instead of its
// advice to reinstall, and a failure status rather than an abort.
void displayFailure(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        toolkitStarting(type, context, message);
        return;
    }
    Q_UNUSED(context)
    Q_UNUSED(message)
    const QString display = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                ? QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY")
                                : QStringLiteral("WAYLAND_DISPLAY=") + qEnvironmentVariable("WAYLAND_DISPLAY");
    sys::startupError(QStringLiteral("the display %1 could not be opened: is its server running, and may this user use it?").arg(display));
    std::_Exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    QLoggingCategory::setFilterRules(QStringLiteral("lakvora.*.debug=false"));
    sys::keepDiagnosticsOnOneLine();
    // The command line first: --help, --version and mistakes need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Named before anything asks for a standard folder, so that the defaults shown are the ones used.
    QCoreApplication::setApplicationName(QStringLiteral("Lakvora"));
    QCoreApplication::setOrganizationName(QStringLiteral("Lakvora"));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList configFiles = config::standardFiles(environment);
    SettingsParse parsed = parseSettings(arguments, environment, QStringLiteral(LAKVORA_DEFAULT_PROJECT), configFiles);
    if (!parsed.settings) {
        QTextStream(parsed.exitCode == 0 ? stdout : stderr) << parsed.output;
        return parsed.exitCode;
    }
    QLoggingCategory::setFilterRules(logFilterRules(parsed.settings->logLevel));

    // The gallery needs no display: it draws off screen unless told otherwise.
    if (!parsed.settings->galleryDir.isEmpty() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Without a display the toolkit would abort with advice that does not apply: say what is missing.
    if (const QString missing = startup::missingDisplay(); !missing.isEmpty()) {
        sys::startupError(missing);
        return 1;
    }
    // Step 1: the toolkit, so that window calls can be made before the first frame.
    toolkitStarting = qInstallMessageHandler(displayFailure);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(toolkitStarting);
    if (parsed.settings->openGlRenderer) {
        QTextStream(stdout) << startup::openGlRenderer() << '\n';
        return 0;
    }
    QGuiApplication::setApplicationVersion(QStringLiteral(LAKVORA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("lakvora"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const QString assets = startup::assetRoot(parsed.settings->assetRoot);
    if (!parsed.settings->galleryDir.isEmpty()) {
        startup::loadFonts(assets);
        return gallery::run(parsed.settings->galleryDir, parsed.settings->gallerySize, assets);
    }
    time::QtScheduler scheduler;
    time::SystemClock clock;
    std::unique_ptr<prefs::SettingsPreferences> preferencesFile;
    try {
        preferencesFile = std::make_unique<prefs::SettingsPreferences>();
    } catch (const prefs::PreferencesError &e) {
        sys::startupError(e.message());
        return 1;
    }
    prefs::SettingsPreferences &preferences = *preferencesFile;
    if (QString moved, error; !moveLoudnessOutOfPreferences(preferences, config::userFile(environment), moved, error)) {
        qCWarning(lcStartup).noquote() << error;
    } else if (!moved.isEmpty()) {
        qCInfo(lcStartup).noquote() << moved;
        parsed = parseSettings(arguments, environment, QStringLiteral(LAKVORA_DEFAULT_PROJECT), configFiles);
        if (!parsed.settings) {
            sys::startupError(parsed.output.section(u'\n', 0, 0).remove(QStringLiteral("lakvora: ")));
            return parsed.exitCode;
        }
    }
    const AppSettings &settings = *parsed.settings;
    audio::MediaCuePlayers cues(assets, settings.loudness);
    sys::StdoutConsole console;
    sys::QtProcessExit processExit;
    // What the screens decode and draw is kept for the next run.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    MyApp root(
        {.scheduler = &scheduler, .clock = &clock, .preferences = &preferences, .cues = &cues, .console = &console, .exit = &processExit},
        assets, QDir(cache).filePath(QStringLiteral("pictures")));
    animation::AnimationView::setCacheFolder(QDir(cache).filePath(QStringLiteral("animations")));

    if (!settings.previewAnimation.isEmpty()) {
        // Authoring: one file in a window, no store, no games.
        startup::loadFonts(assets);
        QQmlApplicationEngine preview;
        startup::prepareEngine(preview);
        preview.setInitialProperties({{QStringLiteral("source"), settings.previewAnimation},
                                      {QStringLiteral("stateMachine"), settings.previewMachine},
                                      {QStringLiteral("inputs"), settings.previewInputs}});
        preview.load(QUrl(QStringLiteral("qrc:/qt/qml/Lakvora/app/Preview.qml")));
        return preview.rootObjects().isEmpty() ? 1 : app.exec();
    }

    // The splash's picture and the pack's fonts are read on workers while the GUI thread makes the window.
    root.preparePicture(SplashState::picture(), startup::windowPixels(settings.screen, settings.windowed));
    QFuture<startup::PackFonts> fonts = QtConcurrent::run(startup::addFonts, assets);
    // The font database belongs to the application: a start that ends early waits for the worker first.
    const auto fontsAdded = qScopeGuard([&fonts] { fonts.waitForFinished(); });

    // From here on a stop request ends the event loop as Exit does, so that whatever the start-up takes from
    // the desktop (the lock, the screen saver) is given back; one that comes before the loop runs is acted
    // on as soon as it does.
    sys::quitOnTermination();

    startup::InstanceLock instance;
    if (QString error; !instance.acquire(error)) {
        sys::startupError(error);
        return 1;
    }
    startup::applyCursor(settings.showCursor, settings.windowed);
    startup::chooseRenderer(settings.renderer);

    // Steps 2 and 3: the window, full screen before anything is drawn; if either fails, nothing else starts.
    QQmlApplicationEngine engine;
    QQuickWindow *window = startup::loadWindow(engine);
    if (!window) {
        sys::startupError(QStringLiteral("the window could not be created"));
        return 1;
    }
    QString error;
    if (!startup::enterFullScreen(*window, settings.screen, settings.windowed, error)) {
        sys::startupError(error);
        return 1;
    }

    // A kiosk left alone for hours must not go dark; off screen or in a window there is nothing to hold.
    std::optional<sys::ScreenAwake> awake;
    if (!settings.windowed && startup::showsOnScreen())
        awake.emplace();

    // Step 4: the store, once per process.
    try {
        store::initialise(settings.store);
    } catch (const store::StoreError &e) {
        sys::startupError(e.message());
        return 1;
    }
    root.services().store = &store::instance();

    // Step 5: the root's first screen, whose logo may draw a text of the pack's fonts.
    startup::nameFonts(fonts.result());
    root.start();
    // The sound stack starts once the splash is on screen: before it, it would hold the first frame back,
    // and left to the first game it would hold that game's opening back. The pictures of a new pack are
    // decoded then too, on a core left idle, and the other screens' files are loaded.
    QFuture<void> pictures;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&cues, &root, &pictures] {
            cues.prepare(3);
            pictures = root.keepAllPictures();
            root.navigator()->prepareScreens();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    const int status = app.exec();
    pictures.cancel();
    store::shutdown();
    return status;
}
