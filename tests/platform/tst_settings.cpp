/*
 * Checks how the settings of a start come together: the command line, the environment, the
 * configuration files and a build default go into parseSettings, which returns either the settings
 * or a text to print with an exit code. Tables list the cases, and the slot of the same name
 * without _data runs each of them. Configuration texts reach the parser as files that writeFile
 * puts in a temporary folder, environment pairs as an environment made by env. Two further tests
 * move the loudness from the preferences to the user's file and check what is left in each.
 */
#include "app/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QTest>

using namespace lakvora;
using Kind = store::StoreSettings::Kind;

// Lets the test tables carry the enum as a column type. The macro has to stand outside every
// namespace, which is why it spells the full name.
Q_DECLARE_METATYPE(lakvora::store::StoreSettings::Kind)

class SettingsTest : public QObject {
    Q_OBJECT

    // Writes `text` to a file in `dir` and returns its path; nothing is written (and the path names no file)
    // for a null text.
    static QString writeFile(const QTemporaryDir &dir, const QString &name, const QString &text)
    {
        const QString path = dir.filePath(name);
        // Null and empty differ here: an empty text that is not null still gets a file, an empty
        // one.
        if (text.isNull())
            return path;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failure ends the whole run: QVERIFY returns without a value and so does not fit a
        // function that returns a path.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Splits each pair at its first '=', so a value may hold more of them: "A=b=c" gives A the
    // value "b=c". The result starts empty and not from the process's own environment.
    static QProcessEnvironment env(const QStringList &pairs)
    {
        QProcessEnvironment e;
        for (const QString &p : pairs)
            e.insert(p.section(u'=', 0, 0), p.section(u'=', 1));
        return e;
    }

private slots:
    void storeChoice_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("buildDefault");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("emulator");
        // A null string, which stands for "not given" in the input columns and compares equal to
        // an empty one in the results.
        const QString none;
        QTest::newRow("nothing: embedded") << QStringList() << QStringList() << none << Kind::Local << none << none;
        // A project name switches the store to Firestore by itself; the rows before the last one
        // name no store.
        QTest::newRow("build default") << QStringList() << QStringList() << QStringLiteral("built") << Kind::Firestore
                                       << QStringLiteral("built") << none;
        QTest::newRow("environment beats build") << QStringList() << QStringList{QStringLiteral("GOOGLE_CLOUD_PROJECT=env")}
                                                 << QStringLiteral("built") << Kind::Firestore << QStringLiteral("env") << none;
        QTest::newRow("option beats environment")
            << QStringList{QStringLiteral("--project"), QStringLiteral("opt")} << QStringList{QStringLiteral("GOOGLE_CLOUD_PROJECT=env")}
            << none << Kind::Firestore << QStringLiteral("opt") << none;
        QTest::newRow("emulator from environment")
            << QStringList{QStringLiteral("--project=demo-x")} << QStringList{QStringLiteral("FIRESTORE_EMULATOR_HOST=127.0.0.1:8080")}
            << none << Kind::Firestore << QStringLiteral("demo-x") << QStringLiteral("127.0.0.1:8080");
        QTest::newRow("emulator option beats environment")
            << QStringList{QStringLiteral("--project=demo-x"), QStringLiteral("--emulator-host=127.0.0.1:9")}
            << QStringList{QStringLiteral("FIRESTORE_EMULATOR_HOST=127.0.0.1:8080")} << none << Kind::Firestore << QStringLiteral("demo-x")
            << QStringLiteral("127.0.0.1:9");
        // The store named outright wins over the one a project would imply, yet the project is
        // still reported.
        QTest::newRow("local despite a project")
            << QStringList{QStringLiteral("--store=local")} << QStringList{QStringLiteral("GOOGLE_CLOUD_PROJECT=env")} << none
            << Kind::Local << QStringLiteral("env") << none;
    }

    void storeChoice()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, environment);
        QFETCH(QString, buildDefault);
        QFETCH(Kind, kind);
        QFETCH(QString, project);
        QFETCH(QString, emulator);
        // The first entry is the program's name, as in main's arguments, and is not read as an
        // option.
        const SettingsParse parsed = parseSettings(QStringList{QStringLiteral("lakvora")} + args, env(environment), buildDefault);
        // A refusal has its reason in the output, so that is what a failed check prints.
        QVERIFY2(parsed.settings.has_value(), qPrintable(parsed.output));
        QCOMPARE(parsed.settings->store.kind, kind);
        QCOMPARE(parsed.settings->store.project, project);
        QCOMPARE(parsed.settings->store.emulatorHost, emulator);
    }

    void otherOptions()
    {
        QTemporaryDir dir;
        // Mixes both spellings, the value after a blank and the value after '='. The assets folder
        // has to exist, or the parse is refused, hence the temporary one.
        const SettingsParse parsed = parseSettings({QStringLiteral("lakvora"), QStringLiteral("--assets"), dir.path(),
                                                    QStringLiteral("--screen=1"), QStringLiteral("--windowed"),
                                                    QStringLiteral("--store-path=/tmp/s.sqlite3"), QStringLiteral("--store-deadline=2.5")},
                                                   {}, {});
        QVERIFY(parsed.settings);
        QCOMPARE(parsed.settings->assetRoot, dir.path());
        QCOMPARE(parsed.settings->screen, 1);
        QVERIFY(parsed.settings->windowed);
        QCOMPARE(parsed.settings->store.localPath, QStringLiteral("/tmp/s.sqlite3"));
        // Seconds with a fraction become whole milliseconds: 2.5 s is 2500 ms.
        QCOMPARE(parsed.settings->store.deadline, std::chrono::milliseconds(2500));
        QVERIFY(parsed.settings->galleryDir.isEmpty());

        const SettingsParse gallery = parseSettings({QStringLiteral("lakvora"), QStringLiteral("--gallery=shots")}, {}, {});
        QCOMPARE(gallery.settings->galleryDir, QStringLiteral("shots"));
        // The size that holds when --gallery comes without --size.
        QCOMPARE(gallery.settings->gallerySize, QSize(1920, 1080));
        const SettingsParse sized =
            parseSettings({QStringLiteral("lakvora"), QStringLiteral("--gallery=shots"), QStringLiteral("--size=1280x800")}, {}, {});
        QCOMPARE(sized.settings->gallerySize, QSize(1280, 800));
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        // A part of the expected output, not the whole, so the rows stay independent of the text
        // around it.
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast")} << QStringLiteral("Unknown option 'fast'");
        QTest::newRow("bad store") << QStringList{QStringLiteral("--store=cloud")}
                                   << QStringLiteral("--store must be firestore or local, not 'cloud'");
        QTest::newRow("firestore without project") << QStringList{QStringLiteral("--store=firestore")} << QStringLiteral("needs a project");
        // -1 is what the screen setting holds when nobody chose one, so it must not be accepted as
        // a choice.
        QTest::newRow("negative screen") << QStringList{QStringLiteral("--screen=-1")}
                                         << QStringLiteral("--screen must be a monitor number");
        QTest::newRow("screen not a number") << QStringList{QStringLiteral("--screen=left")}
                                             << QStringLiteral("--screen must be a monitor number");
        QTest::newRow("missing assets") << QStringList{QStringLiteral("--assets=/no/such/folder")} << QStringLiteral("no such folder");
        QTest::newRow("zero deadline") << QStringList{QStringLiteral("--store-deadline=0")} << QStringLiteral("--store-deadline must be");
        // The option stands last, with nothing after it to take as its value.
        QTest::newRow("missing value") << QStringList{QStringLiteral("--project")} << QStringLiteral("Missing value after '--project'");
        QTest::newRow("stray argument") << QStringList{QStringLiteral("extra")} << QStringLiteral("unexpected argument 'extra'");
        // The options of the animation preview depend on each other in a chain: --set needs
        // --state-machine, which needs --preview-animation. This row and the next each leave out
        // one link.
        QTest::newRow("machine without preview")
            << QStringList{QStringLiteral("--state-machine=wheel")} << QStringLiteral("--state-machine needs --preview-animation");
        // The option's own value starts after the first '=', so --set receives "num=1" here and is
        // well formed; in the next row it receives "num", which lacks the number.
        QTest::newRow("set without machine") << QStringList{QStringLiteral("--preview-animation=a.riv"), QStringLiteral("--set=num=1")}
                                             << QStringLiteral("--set needs --state-machine");
        QTest::newRow("set without number") << QStringList{QStringLiteral("--preview-animation=a.riv"), QStringLiteral("--state-machine=w"),
                                                           QStringLiteral("--set=num")}
                                            << QStringLiteral("--set must be INPUT=NUMBER");
        QTest::newRow("unknown renderer") << QStringList{QStringLiteral("--renderer=vulkan")}
                                          << QStringLiteral("--renderer must be auto, software or opengl, not 'vulkan'");
        QTest::newRow("size without gallery") << QStringList{QStringLiteral("--size=800x600")} << QStringLiteral("--size needs --gallery");
        QTest::newRow("size not WxH") << QStringList{QStringLiteral("--gallery=g"), QStringLiteral("--size=800")}
                                      << QStringLiteral("--size must be WIDTHxHEIGHT");
        // The form is right here but 99 is too narrow; the message is the same as for a wrong
        // form.
        QTest::newRow("size too small") << QStringList{QStringLiteral("--gallery=g"), QStringLiteral("--size=99x600")}
                                        << QStringLiteral("--size must be WIDTHxHEIGHT");
        QTest::newRow("unknown log level") << QStringList{QStringLiteral("--log-level=verbose")}
                                           << QStringLiteral("--log-level must be error, warning, info or debug, not 'verbose'");
    }

    // Each level lets through its own lines and the graver ones, and says nothing of Qt's own categories.
    void logLevels_data()
    {
        QTest::addColumn<QStringList>("args");
        // Has to be one of the four names listed in logLevels; "error" on the command line
        // corresponds to Qt's "critical".
        QTest::addColumn<QString>("lowestShown"); // debug, info, warning or critical
        QTest::newRow("default") << QStringList{} << QStringLiteral("info");
        QTest::newRow("debug") << QStringList{QStringLiteral("--log-level=debug")} << QStringLiteral("debug");
        QTest::newRow("warning") << QStringList{QStringLiteral("--log-level=warning")} << QStringLiteral("warning");
        QTest::newRow("error") << QStringList{QStringLiteral("--log-level=error")} << QStringLiteral("critical");
    }
    void logLevels()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, lowestShown);
        const SettingsParse parsed = parseSettings(QStringList{QStringLiteral("lakvora")} + args, {}, {});
        QVERIFY(parsed.settings);
        // The rules hold for the whole process, so the last line of this test empties them again.
        QLoggingCategory::setFilterRules(logFilterRules(parsed.settings->logLevel));
        const QLoggingCategory ours("lakvora.engine");
        // Both lists run from the mildest to the gravest, and the check below relies on this
        // shared order.
        const QList<bool> shown{ours.isDebugEnabled(), ours.isInfoEnabled(), ours.isWarningEnabled(), ours.isCriticalEnabled()};
        const QStringList names{QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("critical")};
        // With "warning" the lowest shown has index 2, so debug and info (0 and 1) must be off,
        // and warning and critical (2 and 3) on.
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(shown[i], i >= names.indexOf(lowestShown));
        // Checked at --log-level=error too, where the program's own warnings are off.
        QVERIFY(QLoggingCategory("qt.multimedia").isWarningEnabled());
        QLoggingCategory::setFilterRules(QString());
    }

    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const SettingsParse parsed = parseSettings(QStringList{QStringLiteral("lakvora")} + args, {}, {});
        QVERIFY(!parsed.settings);
        // 2 marks a refused start, against 0 for texts that were asked for, such as the help.
        QCOMPARE(parsed.exitCode, 2);
        QVERIFY2(parsed.output.contains(message), qPrintable(parsed.output));
    }

    // The command line beats the user's file, which beats the machine's, which beats full loudness; a value
    // out of range is refused with a message naming where it was written.
    void loudness_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("machine"); // the machine file's text
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("expected"); // -1: refused
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("message"); // MACHINE and USER stand for the files' paths
        const QString none;
        QTest::newRow("nothing set") << QStringList() << none << none << 100 << false << none;
        QTest::newRow("option") << QStringList{QStringLiteral("--volume=40")} << none << none << 40 << false << none;
        QTest::newRow("machine file") << QStringList() << QStringLiteral("volume = 25") << none << 25 << false << none;
        // Each setting is looked up by itself: the volume comes from the user's file, the mute,
        // which that file leaves out, from the machine's.
        QTest::newRow("user over machine") << QStringList() << QStringLiteral("volume = 25\nmute = true")
                                           << QStringLiteral("# quieter here\nvolume=35") << 35 << true << none;
        // 0 is a real value, not a missing one: it has to beat both files.
        QTest::newRow("option over both") << QStringList{QStringLiteral("--volume"), QStringLiteral("0")} << QStringLiteral("volume = 80")
                                          << QStringLiteral("volume = 90") << 0 << false << none;
        // A bad value on the command line is refused; the good 50 in the file is no fallback.
        QTest::newRow("option out of range") << QStringList{QStringLiteral("--volume=101")} << QStringLiteral("volume = 50") << none << -1
                                             << false << QStringLiteral("--volume must be a whole number from 0 to 100, not '101'");
        QTest::newRow("option not a number") << QStringList{QStringLiteral("--volume=loud")} << none << none << -1 << false
                                             << QStringLiteral("--volume must be a whole number from 0 to 100, not 'loud'");
        QTest::newRow("file out of range") << QStringList() << none << QStringLiteral("\n\nvolume = -5") << -1 << false
                                           << QStringLiteral("\"volume\" in USER:3 must be a whole number from 0 to 100, not '-5'");
        // 500 is out of range as well, but the option overrides it, and the overridden value
        // causes no refusal.
        QTest::newRow("file out of range, option given")
            << QStringList{QStringLiteral("--volume=70")} << QStringLiteral("volume = 500") << none << 70 << false << none;
        // Muting is kept apart from the volume, which stays at its default of 100.
        QTest::newRow("mute option") << QStringList{QStringLiteral("--mute")} << QStringLiteral("mute = false") << none << 100 << true
                                     << none;
        QTest::newRow("mute in a file") << QStringList() << none << QStringLiteral("volume = 60\nmute = TRUE") << 60 << true << none;
        QTest::newRow("mute unreadable") << QStringList() << QStringLiteral("mute = maybe") << none << -1 << false
                                         << QStringLiteral("\"mute\" in MACHINE:1 must be true or false, not 'maybe'");
    }
    void loudness()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, machine);
        QFETCH(QString, user);
        QFETCH(int, expected);
        QFETCH(bool, muted);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The order is the rank: the user's file comes later and beats the machine's.
        const QStringList files{writeFile(dir, QStringLiteral("machine.conf"), machine), writeFile(dir, QStringLiteral("user.conf"), user)};
        const SettingsParse parsed = parseSettings(QStringList{QStringLiteral("lakvora")} + args, {}, {}, files);
        if (expected < 0) {
            QVERIFY(!parsed.settings);
            QCOMPARE(parsed.exitCode, 2);
            // The temporary folder gets its name at run time, so the table cannot hold the real
            // paths.
            const QString expectedText =
                QString(message).replace(QStringLiteral("MACHINE"), files[0]).replace(QStringLiteral("USER"), files[1]);
            QVERIFY2(parsed.output.contains(expectedText), qPrintable(parsed.output));
            return;
        }
        QVERIFY2(parsed.settings, qPrintable(parsed.output));
        const audio::Loudness *loudness = &parsed.settings->loudness;
        QCOMPARE(loudness->volume, expected);
        QCOMPARE(loudness->muted, muted);

        // Every cue player made afterwards plays at that level.
        audio::MediaCuePlayers players(QStringLiteral("/nonexistent"), *loudness);
        // The folder handed to the players does not exist: the level has to be right without a
        // sound file being there.
        const double level = players.create()->level();
        // The two ends are exact. In between, the level must lie below the plain share, so a
        // volume of 25 gives more than 0 but less than 0.25; a linear scale would fail here.
        if (muted || expected == 0)
            QCOMPARE(level, 0.0);
        else if (expected == 100)
            QCOMPARE(level, 1.0);
        else
            QVERIFY(level > 0 && level < double(expected) / 100);
        QCOMPARE(players.create()->level(), level);
    }

    // The store and the screen settings through the same layers; the environment sits between the command
    // line and the files, as it does for Google's own tools.
    void configurationFiles_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected"); // "project|kind|store path|screen|renderer|cursor", or the error (FILE: the machine's)
        const QString none;
        // The first field is empty: no project, hence the embedded store. The -1 means that no
        // screen was chosen.
        QTest::newRow("the machine's store") << QStringList() << QStringList() << QStringLiteral("store-path = /var/lib/lakvora/s.sqlite3")
                                             << none << QStringLiteral("|local|/var/lib/lakvora/s.sqlite3|-1|auto|false");
        // Blanks around the name, the '=' and the quotes go, those inside the quotes stay, so the
        // project is " fleet " with its blanks. No store is named: the project makes it firestore.
        QTest::newRow("quotes keep blanks, comments of both kinds")
            << QStringList() << QStringList()
            << QStringLiteral("# a comment\n; another\n\n  project   =  \" fleet \"  \nscreen=1\nrenderer = software\ncursor = true")
            << none << QStringLiteral(" fleet |firestore||1|software|true");
        QTest::newRow("environment over the files")
            << QStringList() << QStringList{QStringLiteral("GOOGLE_CLOUD_PROJECT=env")} << QStringLiteral("project = machine") << none
            << QStringLiteral("env|firestore||-1|auto|false");
        // Three sources at once: screen 2 from the command line, where the machine's file says 1,
        // project and store from the user's file. The project does not bring firestore with it,
        // since the same file names the local store.
        QTest::newRow("user's file over the machine's, command line over both")
            << QStringList{QStringLiteral("--screen=2")} << QStringList() << QStringLiteral("project = machine\nscreen = 1")
            << QStringLiteral("project = user\nstore = local") << QStringLiteral("user|local||2|auto|false");
        // An empty value counts as set, so it hides the machine's project rather than falling
        // through to it; without a project the store is the embedded one.
        QTest::newRow("an empty value clears the machine's") << QStringList() << QStringList() << QStringLiteral("project = machine")
                                                             << QStringLiteral("project =") << QStringLiteral("|local||-1|auto|false");
        // The expected text breaks off within the list of settings, so a setting added at the end
        // of that list does not touch this row.
        QTest::newRow("unknown setting")
            << QStringList() << QStringList() << QStringLiteral("\nvolum = 3") << none
            << QStringLiteral("lakvora: FILE:2: unknown setting 'volum'; the settings are project, emulator-host, credentials, store,");
        QTest::newRow("a line without =") << QStringList() << QStringList() << QStringLiteral("mute") << none
                                          << QStringLiteral("lakvora: FILE:1: expected \"setting = value\", not 'mute'");
        // Refused at the second place, not resolved by taking the first or the last value.
        QTest::newRow("set twice in one file") << QStringList() << QStringList() << QStringLiteral("screen = 1\nscreen = 2") << none
                                               << QStringLiteral("lakvora: FILE:2: 'screen' is set twice in this file");
        // --windowed works on the command line, yet a file that names it is refused like a
        // misspelt setting.
        QTest::newRow("a command-line-only option is no setting")
            << QStringList() << QStringList() << QStringLiteral("windowed = true") << none << QStringLiteral("unknown setting 'windowed'");
        QTest::newRow("bad value names its line") << QStringList() << QStringList() << QStringLiteral("store = cloud") << none
                                                  << QStringLiteral("lakvora: \"store\" in FILE:1 must be firestore or local, not 'cloud'");
        QTest::newRow("firestore without a project") << QStringList() << QStringList() << QStringLiteral("store = firestore") << none
                                                     << QStringLiteral("\"store\" in FILE:1 is firestore, which needs a project");
        QTest::newRow("bad deadline") << QStringList() << QStringList() << QStringLiteral("store-deadline = soon") << none
                                      << QStringLiteral("\"store-deadline\" in FILE:1 must be a number of seconds above 0, not 'soon'");
        // As with the volume, the file's bad value does no harm once the command line replaces it.
        QTest::newRow("bad renderer from the file, good one given")
            << QStringList{QStringLiteral("--renderer=opengl")} << QStringList() << QStringLiteral("renderer = vulkan") << none
            << QStringLiteral("|local||-1|opengl|false");
    }
    void configurationFiles()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, environment);
        QFETCH(QString, machine);
        QFETCH(QString, user);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QStringList files{writeFile(dir, QStringLiteral("machine.conf"), machine), writeFile(dir, QStringLiteral("user.conf"), user)};
        const SettingsParse parsed = parseSettings(QStringList{QStringLiteral("lakvora")} + args, env(environment), {}, files);
        // The table does not say which outcome a row expects, but the wrong one still fails: an
        // error message does not contain "user|local||2|auto|false", and the joined settings do
        // not equal an error text.
        if (!parsed.settings) {
            QCOMPARE(parsed.exitCode, 2);
            QVERIFY2(parsed.output.contains(QString(expected).replace(QStringLiteral("FILE"), files[0])), qPrintable(parsed.output));
            return;
        }
        const AppSettings &s = *parsed.settings;
        // One string for six settings, so a failed compare shows them all side by side.
        const QString got =
            QStringList{s.store.project,   s.store.kind == Kind::Local ? QStringLiteral("local") : QStringLiteral("firestore"),
                        s.store.localPath, QString::number(s.screen),
                        s.renderer,        s.showCursor ? QStringLiteral("true") : QStringLiteral("false")}
                .join(u'|');
        QCOMPARE(got, expected);
    }

    // Which key file the cloud calls present: the command line, Google's variable, the files, then where
    // gcloud leaves an operator's own credentials (under CLOUDSDK_CONFIG when it is set). DIR is a folder
    // holding a gcloud file at gcloud/ and home/.config/gcloud/.
    void credentialsFound_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        const QString adc = QStringLiteral("/application_default_credentials.json");
        // The test makes no /k folder: a path named outright is taken as it stands, and it beats
        // the gcloud file in the home, as the row "file" shows.
        QTest::newRow("command line") << QStringList{QStringLiteral("--credentials=/k/cli.json")}
                                      << QStringList{QStringLiteral("GOOGLE_APPLICATION_CREDENTIALS=/k/env.json")}
                                      << QStringLiteral("credentials = /k/file.json") << QStringLiteral("/k/cli.json");
        QTest::newRow("environment") << QStringList() << QStringList{QStringLiteral("GOOGLE_APPLICATION_CREDENTIALS=/k/env.json")}
                                     << QStringLiteral("credentials = /k/file.json") << QStringLiteral("/k/env.json");
        QTest::newRow("file") << QStringList() << QStringList{QStringLiteral("HOME=DIR/home")}
                              << QStringLiteral("credentials = /k/file.json") << QStringLiteral("/k/file.json");
        QTest::newRow("gcloud in the home") << QStringList() << QStringList{QStringLiteral("HOME=DIR/home")} << QString()
                                            << QStringLiteral("DIR/home/.config/gcloud") + adc;
        // Both gcloud files exist, so the row shows that the variable's folder beats the home.
        QTest::newRow("gcloud elsewhere") << QStringList()
                                          << QStringList{QStringLiteral("HOME=DIR/home"), QStringLiteral("CLOUDSDK_CONFIG=DIR/gcloud")}
                                          << QString() << QStringLiteral("DIR/gcloud") + adc;
        // A home without the file gives an empty path and no refusal.
        QTest::newRow("none") << QStringList() << QStringList{QStringLiteral("HOME=DIR/nobody")} << QString() << QString();
    }
    void credentialsFound()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString adc = QStringLiteral("/application_default_credentials.json");
        // Both are written for each row, whether it expects them or not, so that a wrong order of
        // lookup shows.
        writeFile(dir, QStringLiteral("gcloud") + adc, QStringLiteral("{}"));
        writeFile(dir, QStringLiteral("home/.config/gcloud") + adc, QStringLiteral("{}"));
        // Changes the fetched pairs in place, which has to happen before env reads them below.
        for (QString &pair : environment)
            pair.replace(QStringLiteral("DIR"), dir.path());
        // An empty column means no configuration file at all: writeFile gets a null text and
        // returns a path to nothing.
        const SettingsParse parsed =
            parseSettings(QStringList{QStringLiteral("lakvora"), QStringLiteral("--project=demo-x")} + arguments, env(environment), {},
                          {writeFile(dir, QStringLiteral("machine.conf"), file.isEmpty() ? QString() : file)});
        QVERIFY2(parsed.settings, qPrintable(parsed.output));
        QCOMPARE(parsed.settings->store.credentialsFile, expected.replace(QStringLiteral("DIR"), dir.path()));
    }

    // A file that exists but cannot be read stops the start; a missing one is no error.
    void unreadableConfiguration()
    {
        QTemporaryDir dir;
        // An empty path in the list is passed over as well.
        const SettingsParse missing =
            parseSettings({QStringLiteral("lakvora")}, {}, {}, {dir.filePath(QStringLiteral("none.conf")), QString()});
        QVERIFY(missing.settings);
        // A folder cannot be read as a file by any user, whereas a file without read permission
        // would still open for root.
        const SettingsParse folder = parseSettings({QStringLiteral("lakvora")}, {}, {}, {dir.path()});
        QVERIFY(!folder.settings);
        QVERIFY2(folder.output.contains(QStringLiteral("the configuration file %1 cannot be read: it is a folder").arg(dir.path())),
                 qPrintable(folder.output));
    }

    // Every setting once, with its value and where it came from; nothing starts.
    void printConfig()
    {
        QTemporaryDir dir;
        const QStringList files{writeFile(dir, QStringLiteral("machine.conf"), QStringLiteral("volume = 60\nstore-path = /srv/s.sqlite3")),
                                writeFile(dir, QStringLiteral("user.conf"), QStringLiteral("\nvolume = 30"))};
        const SettingsParse parsed =
            parseSettings({QStringLiteral("lakvora"), QStringLiteral("--print-config"), QStringLiteral("--screen=1")},
                          env({QStringLiteral("FIRESTORE_EMULATOR_HOST=127.0.0.1:8080")}), {}, files);
        // No settings come back, so there is nothing to start with, and the 0 below tells this
        // apart from a refusal.
        QVERIFY(!parsed.settings);
        QCOMPARE(parsed.exitCode, 0);
        QStringList lines = parsed.output.split(u'\n', Qt::SkipEmptyParts);
        // One line for each known key, including those nobody set.
        QCOMPARE(lines.size(), config::keys.size());
        std::map<QString, std::pair<QString, QString>> shown; // key: value, origin
        for (const QString &line : lines) {
            // The origin is set off by two blanks, a '#' and a blank, 4 characters in all, hence
            // hash + 4 below. The part before it is split at its first '=' into key and value.
            const qsizetype hash = line.indexOf(QStringLiteral("  # "));
            QVERIFY2(hash > 0, qPrintable(line));
            const QString setting = line.left(hash).trimmed();
            shown[setting.section(u'=', 0, 0).trimmed()] = {setting.section(u'=', 1).trimmed(), line.mid(hash + 4)};
        }
        using Shown = std::pair<QString, QString>;
        QCOMPARE(shown[QStringLiteral("volume")], Shown(QStringLiteral("30"), files[1] + QStringLiteral(":2")));
        QCOMPARE(shown[QStringLiteral("store-path")], Shown(QStringLiteral("/srv/s.sqlite3"), files[0] + QStringLiteral(":2")));
        QCOMPARE(shown[QStringLiteral("screen")], Shown(QStringLiteral("1"), QStringLiteral("command line")));
        QCOMPARE(shown[QStringLiteral("emulator-host")],
                 Shown(QStringLiteral("127.0.0.1:8080"), QStringLiteral("environment FIRESTORE_EMULATOR_HOST")));
        // The value is empty, and the origin says what follows from that.
        QCOMPARE(shown[QStringLiteral("project")], Shown(QString(), QStringLiteral("default (none: the embedded store)")));
        QCOMPARE(shown[QStringLiteral("store")], Shown(QStringLiteral("local"), QStringLiteral("default")));
        QCOMPARE(shown[QStringLiteral("mute")], Shown(QStringLiteral("false"), QStringLiteral("default")));
    }

    // The loudness that earlier versions kept in the preferences moves once to the user's file, where a logout
    // cannot reach it; a value the file sets already wins.
    void oldLoudnessMoves_data()
    {
        QTest::addColumn<QString>("user");    // the user's file before, or none
        QTest::addColumn<QString>("written"); // what the file holds after
        QTest::addColumn<bool>("logged");
        const QString none;
        // Neither the file nor its folder exists here; the move has to make both.
        QTest::newRow("no file yet") << none
                                     << QStringLiteral(
                                            "# Moved from the preferences file, which a logout empties.\nvolume = 60\nmute = true\n")
                                     << true;
        // The old file does not end in a newline; one is added before the comment, or it would run
        // on from "volume = 20". The old volume of 60 is dropped, since the file has one, and mute
        // alone moves.
        QTest::newRow("file sets the volume") << QStringLiteral(
            "volume = 20") << QStringLiteral("volume = 20\n# Moved from the preferences file, which a logout empties.\nmute = true\n")
                                              << true;
        // Nothing is left to add, so the file keeps its content and no line is logged.
        QTest::newRow("file sets both") << QStringLiteral("volume = 20\nmute = false\n") << QStringLiteral("volume = 20\nmute = false\n")
                                        << false;
    }
    void oldLoudnessMoves()
    {
        QFETCH(QString, user);
        QFETCH(QString, written);
        QFETCH(bool, logged);
        QTemporaryDir dir;
        const QString file = writeFile(dir, QStringLiteral("Lakvora/settings.conf"), user.isNull() ? QString() : user);
        prefs::MemoryPreferences preferences;
        // A value that is not about loudness, to show further down that the move removes its two
        // keys and not everything.
        preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        preferences.write(QStringLiteral("volume"), QStringLiteral("60"));
        preferences.write(QStringLiteral("mute"), QStringLiteral("true"));
        // Filled by the call: line with what to log, empty when nothing was written, and error
        // with the reason of a failure.
        QString line, error;
        QVERIFY2(moveLoudnessOutOfPreferences(preferences, file, line, error), qPrintable(error));
        QCOMPARE(!line.isEmpty(), logged);
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(after.readAll()), written);
        // Both keys go, even in the row where the file's own values won.
        QVERIFY(!preferences.read(QStringLiteral("volume")));
        QVERIFY(!preferences.read(QStringLiteral("mute")));
        QCOMPARE(preferences.read(prefs::usernameKey), QStringLiteral("ana"));

        // Once moved, nothing moves again and the start reads the file.
        line.clear();
        // The keys are gone, so the second call succeeds without having anything to do.
        QVERIFY(moveLoudnessOutOfPreferences(preferences, file, line, error));
        QVERIFY(line.isEmpty());
        const SettingsParse parsed = parseSettings({QStringLiteral("lakvora")}, {}, {}, {file});
        QVERIFY(parsed.settings);
        // True for the first two rows; in the third the file's "mute = false" has won over the old
        // "true".
        QCOMPARE(parsed.settings->loudness.muted, written.contains(QStringLiteral("mute = true")));
    }

    // A file that cannot be written leaves the preferences as they were, for the next start to try again.
    void oldLoudnessStaysWhenTheFileCannotBeWritten()
    {
        QTemporaryDir dir;
        // A plain file takes the name of the folder that the settings would go to, so the folder
        // cannot be made, not even by root.
        const QString blocker = writeFile(dir, QStringLiteral("Lakvora"), QStringLiteral("a file where the folder should be"));
        prefs::MemoryPreferences preferences;
        preferences.write(QStringLiteral("volume"), QStringLiteral("60"));
        QString line, error;
        QVERIFY(!moveLoudnessOutOfPreferences(preferences, blocker + QStringLiteral("/settings.conf"), line, error));
        QVERIFY2(error.contains(QStringLiteral("could not be moved")), qPrintable(error));
        // The preferences may be emptied after the file is written, not before, or a failure would
        // lose the user's volume.
        QCOMPARE(preferences.read(QStringLiteral("volume")), QStringLiteral("60"));
    }

    void helpAndVersion()
    {
        // A text that was asked for comes back the way a refusal does, in the output and without
        // settings; the exit code 0 sets it apart.
        const SettingsParse help = parseSettings({QStringLiteral("lakvora"), QStringLiteral("--help")}, {}, {});
        QVERIFY(!help.settings);
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.output.contains(QStringLiteral("--emulator-host")));
        QVERIFY2(help.output.startsWith(QStringLiteral("Usage: lakvora [options]")), qPrintable(help.output));
        const SettingsParse version = parseSettings({QStringLiteral("lakvora"), QStringLiteral("--version")}, {}, {});
        QCOMPARE(version.exitCode, 0);
        // The macro has to be a string literal: it is joined to its neighbours when the code is
        // compiled.
        QCOMPARE(version.output, QStringLiteral("lakvora " LAKVORA_VERSION "\n"));
    }
};

// Runs the tests with a QCoreApplication and no GUI, so they need no display.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
