#include "app/settings.h"

#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QTest>

using namespace lakvora;
using Kind = store::StoreSettings::Kind;

Q_DECLARE_METATYPE(lakvora::store::StoreSettings::Kind)

class SettingsTest : public QObject {
    Q_OBJECT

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
        const QString none;
        QTest::newRow("nothing: embedded") << QStringList() << QStringList() << none << Kind::Local << none << none;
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
        const SettingsParse parsed = parseSettings(QStringList{QStringLiteral("lakvora")} + args, env(environment), buildDefault);
        QVERIFY2(parsed.settings.has_value(), qPrintable(parsed.output));
        QCOMPARE(parsed.settings->store.kind, kind);
        QCOMPARE(parsed.settings->store.project, project);
        QCOMPARE(parsed.settings->store.emulatorHost, emulator);
    }

    void otherOptions()
    {
        QTemporaryDir dir;
        const SettingsParse parsed = parseSettings({QStringLiteral("lakvora"), QStringLiteral("--assets"), dir.path(),
                                                    QStringLiteral("--screen=1"), QStringLiteral("--windowed"),
                                                    QStringLiteral("--store-path=/tmp/s.sqlite3"), QStringLiteral("--store-deadline=2.5")},
                                                   {}, {});
        QVERIFY(parsed.settings);
        QCOMPARE(parsed.settings->assetRoot, dir.path());
        QCOMPARE(parsed.settings->screen, 1);
        QVERIFY(parsed.settings->windowed);
        QCOMPARE(parsed.settings->store.localPath, QStringLiteral("/tmp/s.sqlite3"));
        QCOMPARE(parsed.settings->store.deadline, std::chrono::milliseconds(2500));
        QVERIFY(parsed.settings->galleryDir.isEmpty());

        const SettingsParse gallery = parseSettings({QStringLiteral("lakvora"), QStringLiteral("--gallery=shots")}, {}, {});
        QCOMPARE(gallery.settings->galleryDir, QStringLiteral("shots"));
        QCOMPARE(gallery.settings->gallerySize, QSize(1920, 1080));
        const SettingsParse sized =
            parseSettings({QStringLiteral("lakvora"), QStringLiteral("--gallery=shots"), QStringLiteral("--size=1280x800")}, {}, {});
        QCOMPARE(sized.settings->gallerySize, QSize(1280, 800));
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast")} << QStringLiteral("Unknown option 'fast'");
        QTest::newRow("bad store") << QStringList{QStringLiteral("--store=cloud")}
                                   << QStringLiteral("--store must be firestore or local, not 'cloud'");
        QTest::newRow("firestore without project") << QStringList{QStringLiteral("--store=firestore")} << QStringLiteral("needs a project");
        QTest::newRow("negative screen") << QStringList{QStringLiteral("--screen=-1")}
                                         << QStringLiteral("--screen must be a monitor number");
        QTest::newRow("screen not a number") << QStringList{QStringLiteral("--screen=left")}
                                             << QStringLiteral("--screen must be a monitor number");
        QTest::newRow("missing assets") << QStringList{QStringLiteral("--assets=/no/such/folder")} << QStringLiteral("no such folder");
        QTest::newRow("zero deadline") << QStringList{QStringLiteral("--store-deadline=0")} << QStringLiteral("--store-deadline must be");
        QTest::newRow("missing value") << QStringList{QStringLiteral("--project")} << QStringLiteral("Missing value after '--project'");
        QTest::newRow("stray argument") << QStringList{QStringLiteral("extra")} << QStringLiteral("unexpected argument 'extra'");
        QTest::newRow("machine without preview")
            << QStringList{QStringLiteral("--state-machine=wheel")} << QStringLiteral("--state-machine needs --preview-animation");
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
        QTest::newRow("size too small") << QStringList{QStringLiteral("--gallery=g"), QStringLiteral("--size=99x600")}
                                        << QStringLiteral("--size must be WIDTHxHEIGHT");
        QTest::newRow("unknown log level") << QStringList{QStringLiteral("--log-level=verbose")}
                                           << QStringLiteral("--log-level must be error, warning, info or debug, not 'verbose'");
    }

    // Each level lets through its own lines and the graver ones, and says nothing of Qt's own categories.
    void logLevels_data()
    {
        QTest::addColumn<QStringList>("args");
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
        QLoggingCategory::setFilterRules(logFilterRules(parsed.settings->logLevel));
        const QLoggingCategory ours("lakvora.engine");
        const QList<bool> shown{ours.isDebugEnabled(), ours.isInfoEnabled(), ours.isWarningEnabled(), ours.isCriticalEnabled()};
        const QStringList names{QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("critical")};
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(shown[i], i >= names.indexOf(lowestShown));
        QVERIFY(QLoggingCategory("qt.multimedia").isWarningEnabled());
        QLoggingCategory::setFilterRules(QString());
    }

    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const SettingsParse parsed = parseSettings(QStringList{QStringLiteral("lakvora")} + args, {}, {});
        QVERIFY(!parsed.settings);
        QCOMPARE(parsed.exitCode, 2);
        QVERIFY2(parsed.output.contains(message), qPrintable(parsed.output));
    }

    // Option beats preference beats full; a value out of range is refused with a message naming its place.
    void loudness_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("volume"); // the preference, or none
        QTest::addColumn<QString>("mute");
        QTest::addColumn<int>("expected"); // -1: refused
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("neither") << QStringList() << none << none << 100 << false << none;
        QTest::newRow("option") << QStringList{QStringLiteral("--volume=40")} << none << none << 40 << false << none;
        QTest::newRow("preference") << QStringList() << QStringLiteral("25") << none << 25 << false << none;
        QTest::newRow("both: the option") << QStringList{QStringLiteral("--volume"), QStringLiteral("0")} << QStringLiteral("80") << none
                                          << 0 << false << none;
        QTest::newRow("option out of range, good preference")
            << QStringList{QStringLiteral("--volume=101")} << QStringLiteral("50") << none << -1 << false
            << QStringLiteral("--volume must be a whole number from 0 to 100, not '101'");
        QTest::newRow("option not a number") << QStringList{QStringLiteral("--volume=loud")} << none << none << -1 << false
                                             << QStringLiteral("--volume must be a whole number from 0 to 100, not 'loud'");
        QTest::newRow("preference out of range")
            << QStringList() << QStringLiteral("-5") << none << -1 << false
            << QStringLiteral("\"volume\" in lakvora.conf must be a whole number from 0 to 100, not '-5'");
        QTest::newRow("preference out of range, option given")
            << QStringList{QStringLiteral("--volume=70")} << QStringLiteral("500") << none << 70 << false << none;
        QTest::newRow("mute option") << QStringList{QStringLiteral("--mute")} << none << none << 100 << true << none;
        QTest::newRow("mute preference") << QStringList() << QStringLiteral("60") << QStringLiteral("true") << 60 << true << none;
        QTest::newRow("mute preference off") << QStringList() << none << QStringLiteral("false") << 100 << false << none;
        QTest::newRow("mute preference unreadable") << QStringList() << none << QStringLiteral("maybe") << -1 << false
                                                    << QStringLiteral("\"mute\" in lakvora.conf must be true or false, not 'maybe'");
    }
    void loudness()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, volume);
        QFETCH(QString, mute);
        QFETCH(int, expected);
        QFETCH(bool, muted);
        QFETCH(QString, message);
        const SettingsParse parsed = parseSettings(QStringList{QStringLiteral("lakvora")} + args, {}, {});
        if (!parsed.settings) {
            QCOMPARE(expected, -1);
            QVERIFY2(parsed.output.contains(message), qPrintable(parsed.output));
            QCOMPARE(parsed.exitCode, 2);
            return;
        }
        prefs::MemoryPreferences preferences;
        if (!volume.isNull())
            preferences.write(QStringLiteral("volume"), volume);
        if (!mute.isNull())
            preferences.write(QStringLiteral("mute"), mute);
        QString error;
        const std::optional<audio::Loudness> loudness =
            resolveLoudness(*parsed.settings, preferences, QStringLiteral("lakvora.conf"), error);
        if (expected < 0) {
            QVERIFY(!loudness);
            QCOMPARE(error, message);
            return;
        }
        QVERIFY2(loudness, qPrintable(error));
        QCOMPARE(loudness->volume, expected);
        QCOMPARE(loudness->muted, muted);

        // Every cue player made afterwards plays at that level.
        audio::MediaCuePlayers players(QStringLiteral("/nonexistent"), *loudness);
        const double level = players.create()->level();
        if (muted || expected == 0)
            QCOMPARE(level, 0.0);
        else if (expected == 100)
            QCOMPARE(level, 1.0);
        else
            QVERIFY(level > 0 && level < double(expected) / 100);
        QCOMPARE(players.create()->level(), level);
    }

    void helpAndVersion()
    {
        const SettingsParse help = parseSettings({QStringLiteral("lakvora"), QStringLiteral("--help")}, {}, {});
        QVERIFY(!help.settings);
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.output.contains(QStringLiteral("--emulator-host")));
        QVERIFY2(help.output.startsWith(QStringLiteral("Usage: lakvora [options]")), qPrintable(help.output));
        const SettingsParse version = parseSettings({QStringLiteral("lakvora"), QStringLiteral("--version")}, {}, {});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.output, QStringLiteral("lakvora " LAKVORA_VERSION "\n"));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
