#include "app/my_app.h"
#include "app/settings.h"
#include "app/startup.h"
#include "platform/store/store_instance.h"

#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LakvoraPlugin)

using namespace lakvora;

int main(int argc, char *argv[])
{
    QLoggingCategory::setFilterRules(QStringLiteral("lakvora.*.debug=false"));
    // Step 1: the toolkit, so that window calls can be made before the first frame.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Lakvora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Lakvora"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LAKVORA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("lakvora"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const SettingsParse parsed = parseSettings(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment());
    if (!parsed.settings) {
        QTextStream(parsed.exitCode == 0 ? stdout : stderr) << parsed.output;
        return parsed.exitCode;
    }
    const AppSettings &settings = *parsed.settings;

    const QString assets = startup::assetRoot(settings.assetRoot);
    startup::loadFonts(assets);
    time::QtScheduler scheduler;
    time::SystemClock clock;
    prefs::SettingsPreferences preferences;
    audio::MediaCuePlayers cues(assets);
    sys::StdoutConsole console;
    sys::QtProcessExit processExit;
    MyApp root({nullptr, &scheduler, &clock, &preferences, &cues, &console, &processExit}, assets);

    // Steps 2 and 3: the window, full screen before anything is drawn; if either fails, nothing else starts.
    QQmlApplicationEngine engine;
    QQuickWindow *window = startup::loadWindow(engine);
    if (!window) {
        QTextStream(stderr) << "lakvora: the window could not be created\n";
        return 1;
    }
    QString error;
    if (!startup::enterFullScreen(*window, settings.screen, settings.windowed, error)) {
        QTextStream(stderr) << "lakvora: " << error << '\n';
        return 1;
    }

    // Step 4: the store, once per process.
    try {
        store::initialise(settings.store);
    } catch (const store::StoreError &e) {
        QTextStream(stderr) << "lakvora: " << e.message() << '\n';
        return 1;
    }
    root.services().store = &store::instance();

    // Step 5: the root's first screen.
    root.start();
    const int status = app.exec();
    store::shutdown();
    return status;
}
