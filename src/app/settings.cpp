#include "settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace lakvora {

namespace {

SettingsParse failure(const QString &message)
{
    return {std::nullopt, 2, QStringLiteral("lakvora: %1\nTry 'lakvora --help' for more information.\n").arg(message)};
}

} // namespace

SettingsParse parseSettings(const QStringList &arguments, const QProcessEnvironment &environment, const QString &buildDefaultProject)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lakvora: full-screen kiosk client of four amusement wheel games."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption project(QStringLiteral("project"), QStringLiteral("Firestore project id (default: $GOOGLE_CLOUD_PROJECT)."), QStringLiteral("id"));
    const QCommandLineOption emulator(QStringLiteral("emulator-host"),
                                      QStringLiteral("Use a Firestore emulator at host:port, in the clear (default: $FIRESTORE_EMULATOR_HOST)."),
                                      QStringLiteral("host:port"));
    const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("Document store: firestore or local (default: firestore when a project is set)."),
                                   QStringLiteral("kind"));
    const QCommandLineOption storePath(QStringLiteral("store-path"), QStringLiteral("File of the embedded store."), QStringLiteral("file"));
    const QCommandLineOption deadline(QStringLiteral("store-deadline"), QStringLiteral("Seconds after which a cloud call gives up (default: 10)."),
                                      QStringLiteral("seconds"));
    const QCommandLineOption assets(QStringLiteral("assets"), QStringLiteral("Folder holding the assets/ tree to show."), QStringLiteral("dir"));
    const QCommandLineOption screen(QStringLiteral("screen"), QStringLiteral("Monitor to fill, counted from 0."), QStringLiteral("n"));
    const QCommandLineOption windowed(QStringLiteral("windowed"), QStringLiteral("Open a normal window (development only)."));
    parser.addOptions({project, emulator, store, storePath, deadline, assets, screen, windowed});

    if (!parser.parse(arguments))
        return failure(parser.errorText());
    if (parser.isSet(help))
        return {std::nullopt, 0, parser.helpText()};
    if (parser.isSet(version))
        return {std::nullopt, 0, QStringLiteral("lakvora %1\n").arg(QCoreApplication::applicationVersion())};
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    AppSettings s;
    s.store.project = parser.isSet(project) ? parser.value(project) : environment.value(QStringLiteral("GOOGLE_CLOUD_PROJECT"), buildDefaultProject);
    s.store.emulatorHost = parser.isSet(emulator) ? parser.value(emulator) : environment.value(QStringLiteral("FIRESTORE_EMULATOR_HOST"));
    s.store.kind = s.store.project.isEmpty() ? store::StoreSettings::Kind::Local : store::StoreSettings::Kind::Firestore;
    if (parser.isSet(store)) {
        const QString kind = parser.value(store);
        if (kind == u"local")
            s.store.kind = store::StoreSettings::Kind::Local;
        else if (kind == u"firestore")
            s.store.kind = store::StoreSettings::Kind::Firestore;
        else
            return failure(QStringLiteral("--store must be firestore or local, not '%1'").arg(kind));
    }
    if (s.store.kind == store::StoreSettings::Kind::Firestore && s.store.project.isEmpty())
        return failure(QStringLiteral("--store firestore needs a project: give --project or set GOOGLE_CLOUD_PROJECT"));
    s.store.localPath = parser.value(storePath);
    if (parser.isSet(deadline)) {
        bool ok = false;
        const double seconds = parser.value(deadline).toDouble(&ok);
        if (!ok || seconds <= 0 || seconds > 3600)
            return failure(QStringLiteral("--store-deadline must be a number of seconds above 0, not '%1'").arg(parser.value(deadline)));
        s.store.deadline = std::chrono::milliseconds(qint64(seconds * 1000));
    }
    if (parser.isSet(assets)) {
        s.assetRoot = parser.value(assets);
        if (!QFileInfo(s.assetRoot).isDir())
            return failure(QStringLiteral("--assets: no such folder '%1'").arg(s.assetRoot));
    }
    if (parser.isSet(screen)) {
        bool ok = false;
        s.screen = parser.value(screen).toInt(&ok);
        if (!ok || s.screen < 0)
            return failure(QStringLiteral("--screen must be a monitor number from 0, not '%1'").arg(parser.value(screen)));
    }
    s.windowed = parser.isSet(windowed);
    return {s, 0, {}};
}

} // namespace lakvora
