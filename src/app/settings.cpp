/*
 * Turns the command line, a few environment variables and the configuration files into one
 * AppSettings value, or into an exit code with text to print. parseSettings drives this: once the
 * arguments are parsed it reads the files and builds a SettingSources over them, and the settings
 * a file may hold are looked up through that object. StoreOptions resolves the store's part
 * through the same object, so both feed the table of origins that --print-config prints. Errors
 * travel as text, empty meaning success, and a failed check ends the parse at once. Beside this
 * stand the move of the loudness from the preferences into the user's file and the making of
 * logging rules from a level.
 */
#include "settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace lakvora {

namespace {

// Exit code 2 tells a refused setting from the answers of --help, --version and --print-config,
// which leave with 0.
SettingsParse failure(const QString &message)
{
    return {std::nullopt, 2, QStringLiteral("lakvora: %1\nTry 'lakvora --help' for more information.\n").arg(message)};
}

} // namespace

// Keeps references and copies nothing: the parser, the environment and the files must outlive this
// object, and the parser must have parsed before the first find.
SettingSources::SettingSources(const QCommandLineParser &parser, const QProcessEnvironment &environment, const config::Configuration &files)
    : m_parser(parser), m_environment(environment), m_files(files)
{
}

// The first source that has the setting wins, even with an empty value: `--screen=` hides a screen
// set in a file, and a variable that is set but empty hides the file's value too.
std::optional<config::Entry> SettingSources::find(const QCommandLineOption &option, const QString &variable) const
{
    // The first name of an option is also its name in the files and its key in m_origins, so
    // renaming an option renames the setting in the files.
    const QString key = option.names().constFirst();
    std::optional<config::Entry> found;
    // A switch has no value name; its presence becomes "true", the word a file would use, so isOn
    // reads both alike. Of an option given twice, the parser returns the last value.
    if (m_parser.isSet(option))
        found =
            config::Entry{option.valueName().isEmpty() ? QStringLiteral("true") : m_parser.value(option), QStringLiteral("command line")};
    else if (!variable.isEmpty() && m_environment.contains(variable))
        found = config::Entry{m_environment.value(variable), QStringLiteral("environment ") + variable};
    else
        found = m_files.find(key);
    // Recorded even though find is const, hence the mutable map. A setting found nowhere leaves no
    // entry, which origin reports as "default".
    if (found)
        m_origins[key] = found->origin;
    return found;
}

// An absent switch is off. Case does not matter, so "TRUE" is on; other text, the empty one
// included, is off and sets `error`. On success `error` is left untouched, so a caller can read
// several switches and check once; of two bad ones the later message remains.
bool SettingSources::isOn(const QCommandLineOption &option, QString &error) const
{
    const std::optional<config::Entry> entry = find(option);
    if (!entry)
        return false;
    const QString value = entry->value.toLower();
    // Both texts go into one arg call, which fills the places in a single pass: a value that
    // itself contains "%1" is shown as typed.
    if (value != u"true" && value != u"false")
        error = QStringLiteral("%1 must be true or false, not '%2'").arg(named(option.names().constFirst(), *entry), entry->value);
    return value == u"true";
}

// Knows the keys that find has already met. Asked before the lookup, it would call a setting from
// a file "default".
QString SettingSources::origin(const QString &key) const
{
    const auto found = m_origins.find(key);
    return found == m_origins.end() ? QStringLiteral("default") : found->second;
}

// Tells the sources apart by the origin text, so the words compared here must stay the same as
// those find writes.
QString SettingSources::named(const QString &key, const config::Entry &entry)
{
    if (entry.origin == u"command line")
        return QStringLiteral("--") + key;
    // "environment " is 12 characters long, so "environment GOOGLE_CLOUD_PROJECT" gives
    // "GOOGLE_CLOUD_PROJECT".
    if (entry.origin.startsWith(QStringLiteral("environment ")))
        return entry.origin.mid(12);
    return QStringLiteral("\"%1\" in %2").arg(key, entry.origin);
}

// The defaults stand in the help texts and are not given to the options themselves; they apply
// when find comes back empty. The first names must match the keys that configurationText and the
// error messages spell out.
StoreOptions::StoreOptions()
    : m_project(QStringLiteral("project"), QStringLiteral("Firestore project id (default: $GOOGLE_CLOUD_PROJECT)."), QStringLiteral("id"))
    , m_emulator(QStringLiteral("emulator-host"),
                 QStringLiteral("Use a Firestore emulator at host:port, in the clear (default: $FIRESTORE_EMULATOR_HOST)."),
                 QStringLiteral("host:port"))
    , m_credentials(QStringLiteral("credentials"),
                    QStringLiteral("Google key file for the cloud service (default: $GOOGLE_APPLICATION_CREDENTIALS, then\n"
                                   "gcloud's application default credentials)."),
                    QStringLiteral("file"))
    , m_store(QStringLiteral("store"), QStringLiteral("Document store: firestore or local (default: firestore when a project is set)."),
              QStringLiteral("kind"))
    , m_storePath(QStringLiteral("store-path"), QStringLiteral("File of the embedded store."), QStringLiteral("file"))
    , m_deadline(QStringLiteral("store-deadline"), QStringLiteral("Seconds after which a cloud call gives up (default: 10)."),
                 QStringLiteral("seconds"))
{
}

// Has to run before the parser parses, since an option it does not know by then is a parse error.
void StoreOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({m_project, m_emulator, m_credentials, m_store, m_storePath, m_deadline});
}

// Stops at the first error, and `out` is then only partly filled. The credentials and the deadline
// keep what `out` came with when nothing supplies them; the other fields are overwritten.
QString StoreOptions::resolve(const SettingSources &sources, const QString &buildDefaultProject, store::StoreSettings &out) const
{
    // The build's default project counts only when no source has one. GOOGLE_CLOUD_PROJECT set to
    // nothing is still found, so it switches the default off and leads to the embedded store.
    const std::optional<config::Entry> project = sources.find(m_project, QStringLiteral("GOOGLE_CLOUD_PROJECT"));
    out.project = project ? project->value : buildDefaultProject;
    out.emulatorHost = sources.find(m_emulator, QStringLiteral("FIRESTORE_EMULATOR_HOST")).value_or(config::Entry{}).value;
    // A path that a source gives is taken as it stands, without a look at whether the file exists,
    // and it keeps the search below from running.
    if (const std::optional<config::Entry> credentials = sources.find(m_credentials, QStringLiteral("GOOGLE_APPLICATION_CREDENTIALS"))) {
        out.credentialsFile = credentials->value;
    } else {
        // Where `gcloud auth application-default login` leaves an operator's own credentials.
        const QProcessEnvironment &environment = sources.environment();
        // CLOUDSDK_CONFIG replaces the whole folder: with /srv/gc the file looked for is
        // /srv/gc/application_default_credentials.json, without it the one under
        // $HOME/.config/gcloud. A file found this way went through no source, so --print-config
        // lists its origin as "default".
        const QString gcloud = environment.contains(QStringLiteral("CLOUDSDK_CONFIG"))
                                   ? environment.value(QStringLiteral("CLOUDSDK_CONFIG"))
                                   : environment.value(QStringLiteral("HOME")) + QStringLiteral("/.config/gcloud");
        if (const QString file = gcloud + QStringLiteral("/application_default_credentials.json"); QFileInfo::exists(file))
            out.credentialsFile = file;
    }
    // The kind follows from the project first; an explicit --store below may overrule it.
    out.kind = out.project.isEmpty() ? store::StoreSettings::Kind::Local : store::StoreSettings::Kind::Firestore;
    // With "local" the embedded store is used even though a project is set. The words are compared
    // exactly, so "Local" is refused, unlike the switches, which ignore case.
    if (const std::optional<config::Entry> kind = sources.find(m_store)) {
        if (kind->value == u"local")
            out.kind = store::StoreSettings::Kind::Local;
        else if (kind->value == u"firestore")
            out.kind = store::StoreSettings::Kind::Firestore;
        else
            return QStringLiteral("%1 must be firestore or local, not '%2'")
                .arg(SettingSources::named(QStringLiteral("store"), *kind), kind->value);
        // Needed for an explicit "firestore" alone: the kind derived above is Firestore only when
        // there is a project.
        if (out.kind == store::StoreSettings::Kind::Firestore && out.project.isEmpty())
            return QStringLiteral("%1 is firestore, which needs a project: give --project or set GOOGLE_CLOUD_PROJECT")
                .arg(SettingSources::named(QStringLiteral("store"), *kind));
    }
    // Stays empty when no file is named; the listing then shows defaultLocalPath() in its place.
    out.localPath = sources.find(m_storePath).value_or(config::Entry{}).value;
    if (const std::optional<config::Entry> deadline = sources.find(m_deadline)) {
        bool ok = false;
        const double seconds = deadline->value.toDouble(&ok);
        if (!ok || seconds <= 0 || seconds > 3600)
            return QStringLiteral("%1 must be a number of seconds above 0, not '%2'")
                .arg(SettingSources::named(QStringLiteral("store-deadline"), *deadline), deadline->value);
        // Kept in whole milliseconds: 2.5 seconds become 2500, and a smaller fraction is cut off.
        out.deadline = std::chrono::milliseconds(qint64(seconds * 1000));
    }
    return {};
}

namespace {

// One line per setting, in the format of the files, with where its value came from.
QString configurationText(const AppSettings &s, const SettingSources &sources)
{
    const bool local = s.store.kind == store::StoreSettings::Kind::Local;
    // The order here is the order of the listing. A key must be the first name of its option, or
    // origin would not find it and would call the setting a default. Options for a single run,
    // such as --windowed or --gallery, are left out.
    const std::vector<std::pair<QString, QString>> values{
        {QStringLiteral("project"), s.store.project},
        {QStringLiteral("emulator-host"), s.store.emulatorHost},
        {QStringLiteral("credentials"), s.store.credentialsFile},
        {QStringLiteral("store"), local ? QStringLiteral("local") : QStringLiteral("firestore")},
        {QStringLiteral("store-path"), s.store.localPath.isEmpty() ? store::StoreSettings::defaultLocalPath() : s.store.localPath},
        {QStringLiteral("store-deadline"), QString::number(double(s.store.deadline.count()) / 1000)},
        {QStringLiteral("assets"), s.assetRoot},
        {QStringLiteral("screen"), s.screen < 0 ? QString() : QString::number(s.screen)},
        {QStringLiteral("renderer"), s.renderer},
        {QStringLiteral("volume"), QString::number(s.loudness.volume)},
        {QStringLiteral("mute"), s.loudness.muted ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("cursor"), s.showCursor ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("log-level"), s.logLevel},
    };
    // What an empty value means, so that the listing needs no manual beside it.
    const std::map<QString, QString> empty{
        {QStringLiteral("project"), QStringLiteral("none: the embedded store")},
        {QStringLiteral("emulator-host"), QStringLiteral("none: the cloud service")},
        {QStringLiteral("credentials"), QStringLiteral("none: the account of a Google Cloud machine, else none")},
        {QStringLiteral("assets"), QStringLiteral("the pack installed with the program")},
        {QStringLiteral("screen"), QStringLiteral("the primary monitor")}};
    QStringList lines;
    qsizetype width = 0;
    // Measures the longest "key = value", the 3 being the " = " between: "mute = false" counts 4 +
    // 3 + 5 = 12. The origins then line up in one column.
    for (const auto &[key, value] : values)
        width = std::max(width, key.size() + 3 + value.size());
    for (const auto &[key, value] : values) {
        QString origin = sources.origin(key);
        // Adds the meaning of an empty value to its origin, so an unset screen ends in "# default
        // (the primary monitor)". The count test comes first because at throws for a key the map
        // lacks.
        if (value.isEmpty() && empty.count(key))
            origin += QStringLiteral(" (%1)").arg(empty.at(key));
        lines.append(QStringLiteral("%1 = %2").arg(key, value).leftJustified(width) + QStringLiteral("  # ") + origin);
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace

// The order of the steps matters. --help and --version answer before the files are read, so a
// broken file cannot block them. --print-config comes after the settings are checked, so a bad
// value is reported and not listed, but before --set, --state-machine and --size, whose mistakes
// it does not see.
SettingsParse parseSettings(const QStringList &arguments, const QProcessEnvironment &environment, const QString &buildDefaultProject,
                            const QStringList &configFiles)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lakvora: full-screen kiosk client of four amusement wheel games.\n\n"
                                                    "Every option but the ones for a single run can also be set in\n"
                                                    "/etc/lakvora/lakvora.conf or ~/.config/Lakvora/settings.conf as\n"
                                                    "\"name = value\" (mute = true for a switch); the command line wins,\n"
                                                    "then the user's file. --print-config shows what applies."));
    // Only declares the option. Since parse is used below and not process, acting on it is left to
    // the isSet test.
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
                                  QStringLiteral("WxH"));
    const QCommandLineOption volume(QStringLiteral("volume"), QStringLiteral("Loudness of the sound cues, 0 to 100 (default 100)."),
                                    QStringLiteral("0-100"));
    const QCommandLineOption mute(QStringLiteral("mute"), QStringLiteral("No sound cues."));
    const QCommandLineOption renderer(
        QStringLiteral("renderer"),
        QStringLiteral("Scene-graph renderer: auto (software when OpenGL is drawn by the processor; the default), software or opengl."),
        QStringLiteral("kind"));
    const QCommandLineOption logLevel(QStringLiteral("log-level"),
                                      QStringLiteral("Detail of the program's own log lines: error, warning, info (the default) or debug."),
                                      QStringLiteral("level"));
    const QCommandLineOption cursor(QStringLiteral("cursor"), QStringLiteral("Show the mouse pointer (hidden on a full-screen kiosk)."));
    const QCommandLineOption printConfig(QStringLiteral("print-config"),
                                         QStringLiteral("Show every setting's value and where it comes from, then exit."));
    // The program asks itself in a child process which renderer OpenGL has here.
    QCommandLineOption openGlRenderer(QStringLiteral("opengl-renderer"), QStringLiteral("Print OpenGL's renderer and exit."));
    // Still parsed like the others, only left out of the help text.
    openGlRenderer.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({assets, screen, windowed, preview, machine, set, gallery, size, volume, mute, renderer, logLevel, cursor,
                       printConfig, openGlRenderer});

    // parse reports a mistake and returns, where process would print it and end the program
    // itself. The first argument is taken as the program's name and skipped.
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    if (parser.isSet(help)) {
        // Read before the application object exists, which is where Qt would take the program's name from.
        QString text = parser.helpText();
        // What stands before " [options]" is Qt's own usage prefix, replaced whole so that the
        // line begins "Usage: lakvora [options]". If the marker is not found the text stays as Qt
        // made it.
        const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
        if (options > 0)
            text.replace(0, options, QStringLiteral("Usage: lakvora"));
        return {std::nullopt, 0, text};
    }
    if (parser.isSet(version))
        return {std::nullopt, 0, QStringLiteral("lakvora %1\n").arg(QStringLiteral(LAKVORA_VERSION))};
    // Catches a value given to a switch as well: in "--mute true" the option takes no value, so
    // "true" is left over and refused.
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    QString error;
    // No configuration means the files could not be taken, and the start is refused rather than
    // made with part of the settings.
    const std::optional<config::Configuration> files = config::Configuration::read(configFiles, error);
    if (!files)
        return failure(error);
    const SettingSources sources(parser, environment, *files);

    AppSettings s;
    // `error` is empty again after a success, which the check that follows the two switches below
    // relies on.
    if (error = storeOptions.resolve(sources, buildDefaultProject, s.store); !error.isEmpty())
        return failure(error);
    // An empty value counts as not set: `--assets=` on the command line hides a folder named in a
    // file and brings back the default pack.
    if (const std::optional<config::Entry> entry = sources.find(assets); entry && !entry->value.isEmpty()) {
        s.assetRoot = entry->value;
        if (!QFileInfo(s.assetRoot).isDir())
            return failure(
                QStringLiteral("%1: no such folder '%2'").arg(SettingSources::named(QStringLiteral("assets"), *entry), s.assetRoot));
    }
    // Here too an empty value means the default. The -1 that AppSettings uses for the primary
    // monitor cannot be typed as a number. Whether the monitor exists is found out later, in
    // enterFullScreen.
    if (const std::optional<config::Entry> entry = sources.find(screen); entry && !entry->value.isEmpty()) {
        bool ok = false;
        s.screen = entry->value.toInt(&ok);
        if (!ok || s.screen < 0)
            return failure(QStringLiteral("%1 must be a monitor number from 0, not '%2'")
                               .arg(SettingSources::named(QStringLiteral("screen"), *entry), entry->value));
    }
    // Asked of the parser and not of the sources, so a configuration file cannot set it.
    s.windowed = parser.isSet(windowed);
    s.showCursor = sources.isOn(cursor, error);
    s.loudness.muted = sources.isOn(mute, error);
    // One check for both switches, as isOn writes to `error` only when a value is wrong.
    if (!error.isEmpty())
        return failure(error);
    // Unlike the folder and the monitor, an empty value is an error here, since toInt refuses it.
    if (const std::optional<config::Entry> entry = sources.find(volume)) {
        bool ok = false;
        s.loudness.volume = entry->value.toInt(&ok);
        if (!ok || s.loudness.volume < 0 || s.loudness.volume > 100)
            return failure(QStringLiteral("%1 must be a whole number from 0 to 100, not '%2'")
                               .arg(SettingSources::named(QStringLiteral("volume"), *entry), entry->value));
    }
    // The word must be checked here: chooseRenderer would take an unknown one without complaint
    // and return it.
    if (const std::optional<config::Entry> entry = sources.find(renderer)) {
        s.renderer = entry->value;
        if (!QStringList{QStringLiteral("auto"), QStringLiteral("software"), QStringLiteral("opengl")}.contains(s.renderer))
            return failure(QStringLiteral("%1 must be auto, software or opengl, not '%2'")
                               .arg(SettingSources::named(QStringLiteral("renderer"), *entry), s.renderer));
    }
    // An unknown level must not get through: logFilterRules would find no place for it in its list
    // and leave out nothing.
    if (const std::optional<config::Entry> entry = sources.find(logLevel)) {
        s.logLevel = entry->value;
        if (!QStringList{QStringLiteral("error"), QStringLiteral("warning"), QStringLiteral("info"), QStringLiteral("debug")}.contains(
                s.logLevel))
            return failure(QStringLiteral("%1 must be error, warning, info or debug, not '%2'")
                               .arg(SettingSources::named(QStringLiteral("log-level"), *entry), s.logLevel));
    }
    if (parser.isSet(printConfig))
        return {std::nullopt, 0, configurationText(s, sources)};

    // An option that was not given yields an empty text, which stands for "not asked for" in the
    // checks below.
    s.previewAnimation = parser.value(preview);
    s.previewMachine = parser.value(machine);
    if (!s.previewMachine.isEmpty() && s.previewAnimation.isEmpty())
        return failure(QStringLiteral("--state-machine needs --preview-animation"));
    // Taken in the order given; an input named twice keeps its last number, as insert replaces.
    for (const QString &assignment : parser.values(set)) {
        // The last "=" divides, so an input's name may contain one: "a=b=7" sets "a=b" to 7.
        const qsizetype equals = assignment.lastIndexOf(u'=');
        bool ok = false;
        // A position of 0 is an empty name ("=7") and -1 a missing "="; both leave `ok` false and
        // are refused. "num=7" has its "=" at 3, which gives the name "num" and the value 7.
        const double value = equals > 0 ? assignment.mid(equals + 1).toDouble(&ok) : 0;
        if (!ok)
            return failure(QStringLiteral("--set must be INPUT=NUMBER, not '%1'").arg(assignment));
        if (s.previewMachine.isEmpty())
            return failure(QStringLiteral("--set needs --state-machine"));
        s.previewInputs.insert(assignment.left(equals), value);
    }
    s.galleryDir = parser.value(gallery);
    s.openGlRenderer = parser.isSet(openGlRenderer);
    if (parser.isSet(size)) {
        if (s.galleryDir.isEmpty())
            return failure(QStringLiteral("--size needs --gallery"));
        // "1920x1080" splits into two parts. "1920" gives one and "1x2x3" three, and then the
        // flags stay false and the size is refused. The separator is a small x.
        const QStringList parts = parser.value(size).split(u'x');
        bool okW = false, okH = false;
        const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
        const int h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
        if (!okW || !okH || w < 100 || h < 100 || w > 8192 || h > 8192)
            return failure(QStringLiteral("--size must be WIDTHxHEIGHT from 100x100 to 8192x8192, not '%1'").arg(parser.value(size)));
        s.gallerySize = QSize(w, h);
    }
    // The settings being present, not the code 0, tells the caller to start: --help ends with 0 as
    // well.
    return {s, 0, {}};
}

// The order keeps the values from being lost: they are appended and flushed to the file first and
// removed from the preferences last. When writing fails they are still there for another try.
bool moveLoudnessOutOfPreferences(prefs::Preferences &preferences, const QString &userFile, QString &logLine, QString &error)
{
    const QStringList keys{QStringLiteral("volume"), QStringLiteral("mute")};
    QStringList lines;
    QString readError;
    // An unreadable file gives no configuration; then no line is gathered and nothing is removed,
    // and the function still returns true.
    const std::optional<config::Configuration> existing = config::Configuration::read({userFile}, readError);
    for (const QString &key : keys) {
        const std::optional<QString> value = preferences.read(key);
        // A file that sets the key already wins; one that cannot be read is left to the start-up to report.
        if (value && existing && !existing->find(key))
            lines.append(QStringLiteral("%1 = %2").arg(key, value->trimmed()));
    }
    if (lines.isEmpty()) {
        // With nothing to add and a readable file, whatever the preferences still hold is already
        // set there, so the leftovers can go.
        if (existing) {
            for (const QString &key : keys)
                preferences.remove(key);
        }
        return true;
    }
    QFile file(userFile);
    // Read before the file is opened for appending, to learn whether its last line is finished. A
    // missing file leaves this empty.
    QByteArray before;
    if (QFile current(userFile); current.open(QIODevice::ReadOnly))
        before = current.readAll();
    // The folder may not exist yet on a first run. Append mode keeps the lines the user already
    // has.
    if (!QDir().mkpath(QFileInfo(userFile).absolutePath()) || !file.open(QIODevice::Append | QIODevice::Text)) {
        error = QStringLiteral("the loudness could not be moved from the preferences to %1: %2").arg(userFile, file.errorString());
        return false;
    }
    QTextStream out(&file);
    // Without this newline, a file ending in "screen = 1" would have the first added line run on
    // into that value.
    if (!before.isEmpty() && !before.endsWith('\n'))
        out << '\n';
    out << "# Moved from the preferences file, which a logout empties.\n" << lines.join(u'\n') << '\n';
    // Two buffers lie between the text and the system: the stream's is emptied into the file here,
    // the file's in the next line. A full disk may show up only at that point, so the result is
    // checked before anything is removed.
    out.flush();
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        error = QStringLiteral("the loudness could not be moved from the preferences to %1: %2").arg(userFile, file.errorString());
        return false;
    }
    file.close();
    for (const QString &key : keys)
        preferences.remove(key);
    logLine = QStringLiteral("Moved %1 from the preferences to %2").arg(lines.join(QStringLiteral(", ")), userFile);
    return true;
}

// "info" is at place 1 and gives the one rule "lakvora.*.debug=false"; "error" at place 3 leaves
// out debug, info and warning; "debug" gives no rule.
QString logFilterRules(const QString &level)
{
    // Qt's rules name what to leave out; each level leaves out the ones below it.
    const QStringList below{QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("critical")};
    // Runs parallel to the list above: the same place holds our word here and Qt's there, which
    // differ for "error" and "critical". Change both together.
    const QStringList levels{QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("error")};
    QStringList rules;
    for (qsizetype i = 0; i < levels.indexOf(level); ++i)
        rules.append(QStringLiteral("lakvora.*.%1=false").arg(below[i]));
    return rules.join(u'\n');
}

} // namespace lakvora
