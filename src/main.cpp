#include "app/settings.h"
#include "platform/store/store_instance.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QProcessEnvironment>
#include <QTextStream>

using namespace lakvora;

int main(int argc, char *argv[])
{
    QLoggingCategory::setFilterRules(QStringLiteral("lakvora.*.debug=false"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Lakvora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Lakvora"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LAKVORA_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const SettingsParse parsed = parseSettings(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment());
    if (!parsed.settings) {
        QTextStream(parsed.exitCode == 0 ? stdout : stderr) << parsed.output;
        return parsed.exitCode;
    }

    try {
        store::initialise(parsed.settings->store);
    } catch (const store::StoreError &error) {
        QTextStream(stderr) << "lakvora: " << error.message() << '\n';
        return 1;
    }

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first())) {
        if (parsed.settings->windowed)
            window->show();
        else
            window->showFullScreen();
    }
    const int status = app.exec();
    store::shutdown();
    return status;
}
