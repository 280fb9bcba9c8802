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

StoreOptions::StoreOptions()
    : m_project(QStringLiteral("project"), QStringLiteral("Firestore project id (default: $GOOGLE_CLOUD_PROJECT)."), QStringLiteral("id"))
    , m_emulator(QStringLiteral("emulator-host"),
                 QStringLiteral("Use a Firestore emulator at host:port, in the clear (default: $FIRESTORE_EMULATOR_HOST)."),
                 QStringLiteral("host:port"))
    , m_store(QStringLiteral("store"), QStringLiteral("Document store: firestore or local (default: firestore when a project is set)."),
              QStringLiteral("kind"))
    , m_storePath(QStringLiteral("store-path"), QStringLiteral("File of the embedded store."), QStringLiteral("file"))
    , m_deadline(QStringLiteral("store-deadline"), QStringLiteral("Seconds after which a cloud call gives up (default: 10)."),
                 QStringLiteral("seconds"))
{
}

void StoreOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({m_project, m_emulator, m_store, m_storePath, m_deadline});
}

QString StoreOptions::resolve(const QCommandLineParser &parser, const QProcessEnvironment &environment, const QString &buildDefaultProject,
                              store::StoreSettings &out) const
{
    out.project =
        parser.isSet(m_project) ? parser.value(m_project) : environment.value(QStringLiteral("GOOGLE_CLOUD_PROJECT"), buildDefaultProject);
    out.emulatorHost = parser.isSet(m_emulator) ? parser.value(m_emulator) : environment.value(QStringLiteral("FIRESTORE_EMULATOR_HOST"));
    out.kind = out.project.isEmpty() ? store::StoreSettings::Kind::Local : store::StoreSettings::Kind::Firestore;
    if (parser.isSet(m_store)) {
        const QString kind = parser.value(m_store);
        if (kind == u"local")
            out.kind = store::StoreSettings::Kind::Local;
        else if (kind == u"firestore")
            out.kind = store::StoreSettings::Kind::Firestore;
        else
            return QStringLiteral("--store must be firestore or local, not '%1'").arg(kind);
    }
    if (out.kind == store::StoreSettings::Kind::Firestore && out.project.isEmpty())
        return QStringLiteral("--store firestore needs a project: give --project or set GOOGLE_CLOUD_PROJECT");
    out.localPath = parser.value(m_storePath);
    if (parser.isSet(m_deadline)) {
        bool ok = false;
        const double seconds = parser.value(m_deadline).toDouble(&ok);
        if (!ok || seconds <= 0 || seconds > 3600)
            return QStringLiteral("--store-deadline must be a number of seconds above 0, not '%1'").arg(parser.value(m_deadline));
        out.deadline = std::chrono::milliseconds(qint64(seconds * 1000));
    }
    return {};
}

std::optional<audio::Loudness> resolveLoudness(const AppSettings &settings, const prefs::Preferences &preferences, const QString &where,
                                               QString &error)
{
    audio::Loudness loudness;
    if (settings.volume) {
        loudness.volume = *settings.volume;
    } else if (const std::optional<QString> stored = preferences.read(QStringLiteral("volume"))) {
        bool ok = false;
        const int level = stored->trimmed().toInt(&ok);
        if (!ok || level < 0 || level > 100) {
            error = QStringLiteral("\"volume\" in %1 must be a whole number from 0 to 100, not '%2'").arg(where, *stored);
            return std::nullopt;
        }
        loudness.volume = level;
    }
    loudness.muted = settings.mute;
    if (const std::optional<QString> stored = preferences.read(QStringLiteral("mute")); stored && !settings.mute) {
        const QString value = stored->trimmed().toLower();
        if (value != QLatin1String("true") && value != QLatin1String("false")) {
            error = QStringLiteral("\"mute\" in %1 must be true or false, not '%2'").arg(where, *stored);
            return std::nullopt;
        }
        loudness.muted = value == QLatin1String("true");
    }
    return loudness;
}

SettingsParse parseSettings(const QStringList &arguments, const QProcessEnvironment &environment, const QString &buildDefaultProject)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lakvora: full-screen kiosk client of four amusement wheel games."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const StoreOptions storeOptions;
    storeOptions.addTo(parser);
    const QCommandLineOption assets(QStringLiteral("assets"), QStringLiteral("Folder holding the assets/ tree to show."),
                                    QStringLiteral("dir"));
    const QCommandLineOption screen(QStringLiteral("screen"), QStringLiteral("Monitor to fill, counted from 0."), QStringLiteral("n"));
    const QCommandLineOption windowed(QStringLiteral("windowed"), QStringLiteral("Open a normal window (development only)."));
    const QCommandLineOption preview(
        QStringLiteral("preview-animation"),
        QStringLiteral("Show one animation file (a path such as assets/sorat_game/rive/sorate.riv) in a window."), QStringLiteral("path"));
    const QCommandLineOption machine(QStringLiteral("state-machine"),
                                     QStringLiteral("With --preview-animation: attach this state machine."), QStringLiteral("name"));
    const QCommandLineOption set(QStringLiteral("set"),
                                 QStringLiteral("With --state-machine: set a number input, such as --set num=7 (repeatable)."),
                                 QStringLiteral("input=value"));
    const QCommandLineOption gallery(
        QStringLiteral("gallery"),
        QStringLiteral("Write a picture of every screen into this folder and exit (no store or display needed)."), QStringLiteral("dir"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("With --gallery: the window size, such as 1920x1080."),
                                  QStringLiteral("WxH"), QStringLiteral("1920x1080"));
    const QCommandLineOption volume(
        QStringLiteral("volume"),
        QStringLiteral("Loudness of the sound cues, 0 to 100 (default 100, or \"volume\" in the preferences file)."),
        QStringLiteral("0-100"));
    const QCommandLineOption mute(QStringLiteral("mute"), QStringLiteral("No sound cues (also \"mute=true\" in the preferences file)."));
    const QCommandLineOption renderer(
        QStringLiteral("renderer"),
        QStringLiteral("Scene-graph renderer: auto (software when OpenGL is drawn by the processor), software or opengl."),
        QStringLiteral("kind"), QStringLiteral("auto"));
    const QCommandLineOption logLevel(QStringLiteral("log-level"),
                                      QStringLiteral("Detail of the program's own log lines: error, warning, info (the default) or debug."),
                                      QStringLiteral("level"), QStringLiteral("info"));
    const QCommandLineOption cursor(QStringLiteral("cursor"), QStringLiteral("Show the mouse pointer (hidden on a full-screen kiosk)."));
    parser.addOptions({assets, screen, windowed, preview, machine, set, gallery, size, volume, mute, renderer, logLevel, cursor});

    if (!parser.parse(arguments))
        return failure(parser.errorText());
    if (parser.isSet(help)) {
        // Read before the application object exists, which is where Qt would take the program's name from.
        QString text = parser.helpText();
        const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
        if (options > 0)
            text.replace(0, options, QStringLiteral("Usage: lakvora"));
        return {std::nullopt, 0, text};
    }
    if (parser.isSet(version))
        return {std::nullopt, 0, QStringLiteral("lakvora %1\n").arg(QStringLiteral(LAKVORA_VERSION))};
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    AppSettings s;
    if (const QString error = storeOptions.resolve(parser, environment, buildDefaultProject, s.store); !error.isEmpty())
        return failure(error);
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
    s.showCursor = parser.isSet(cursor);
    if (parser.isSet(volume)) {
        bool ok = false;
        const int level = parser.value(volume).toInt(&ok);
        if (!ok || level < 0 || level > 100)
            return failure(QStringLiteral("--volume must be a whole number from 0 to 100, not '%1'").arg(parser.value(volume)));
        s.volume = level;
    }
    s.mute = parser.isSet(mute);
    s.renderer = parser.value(renderer);
    if (!QStringList{QStringLiteral("auto"), QStringLiteral("software"), QStringLiteral("opengl")}.contains(s.renderer))
        return failure(QStringLiteral("--renderer must be auto, software or opengl, not '%1'").arg(s.renderer));
    s.logLevel = parser.value(logLevel);
    if (!QStringList{QStringLiteral("error"), QStringLiteral("warning"), QStringLiteral("info"), QStringLiteral("debug")}.contains(
            s.logLevel))
        return failure(QStringLiteral("--log-level must be error, warning, info or debug, not '%1'").arg(s.logLevel));
    s.previewAnimation = parser.value(preview);
    s.previewMachine = parser.value(machine);
    if (!s.previewMachine.isEmpty() && s.previewAnimation.isEmpty())
        return failure(QStringLiteral("--state-machine needs --preview-animation"));
    for (const QString &assignment : parser.values(set)) {
        const qsizetype equals = assignment.lastIndexOf(u'=');
        bool ok = false;
        const double value = equals > 0 ? assignment.mid(equals + 1).toDouble(&ok) : 0;
        if (!ok)
            return failure(QStringLiteral("--set must be INPUT=NUMBER, not '%1'").arg(assignment));
        if (s.previewMachine.isEmpty())
            return failure(QStringLiteral("--set needs --state-machine"));
        s.previewInputs.insert(assignment.left(equals), value);
    }
    s.galleryDir = parser.value(gallery);
    if (parser.isSet(size)) {
        if (s.galleryDir.isEmpty())
            return failure(QStringLiteral("--size needs --gallery"));
        const QStringList parts = parser.value(size).split(u'x');
        bool okW = false, okH = false;
        const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
        const int h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
        if (!okW || !okH || w < 100 || h < 100 || w > 8192 || h > 8192)
            return failure(QStringLiteral("--size must be WIDTHxHEIGHT from 100x100 to 8192x8192, not '%1'").arg(parser.value(size)));
        s.gallerySize = QSize(w, h);
    }
    return {s, 0, {}};
}

QString logFilterRules(const QString &level)
{
    // Qt's rules name what to leave out; each level leaves out the ones below it.
    const QStringList below{QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("critical")};
    const QStringList levels{QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("error")};
    QStringList rules;
    for (qsizetype i = 0; i < levels.indexOf(level); ++i)
        rules.append(QStringLiteral("lakvora.*.%1=false").arg(below[i]));
    return rules.join(u'\n');
}

} // namespace lakvora
