#include "platform/store/store_instance.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>

using namespace lakvora;

namespace {

store::StoreSettings storeSettingsFromEnvironment()
{
    store::StoreSettings settings;
    settings.project = qEnvironmentVariable("GOOGLE_CLOUD_PROJECT", QStringLiteral(LAKVORA_DEFAULT_PROJECT));
    settings.emulatorHost = qEnvironmentVariable("FIRESTORE_EMULATOR_HOST");
    settings.kind = settings.project.isEmpty() ? store::StoreSettings::Kind::Local : store::StoreSettings::Kind::Firestore;
    return settings;
}

} // namespace

int main(int argc, char *argv[])
{
    QLoggingCategory::setFilterRules(QStringLiteral("lakvora.*.debug=false"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Lakvora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Lakvora"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LAKVORA_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    try {
        store::initialise(storeSettingsFromEnvironment());
    } catch (const store::StoreError &error) {
        QTextStream(stderr) << "lakvora: " << error.message() << '\n';
        return 1;
    }

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first()))
        window->showFullScreen();
    const int status = app.exec();
    store::shutdown();
    return status;
}
