// Both programs find a Google key through the same settings and refuse one they must not use, and neither
// shows a key, whatever is wrong with its file.
#include "support/google_key.h"
#include "support/kiosk.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using lakvora::test::GoogleKey;

// Each test writes a key file into m_home, starts a built program with an environment or option
// that leads to it, and judges only the exit status and the output.
class KeyFiles : public QObject {
    Q_OBJECT

    GoogleKey m_key;
    // One folder serves all rows and tests, so files left by one run are still there for the next.
    QTemporaryDir m_home;

    struct Run {
        int status = -1;
        QString output;
    };
    Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        // Errors may go to stderr, so both streams are merged: the checks that no key is shown
        // then cover both.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(60000))
            process.kill();
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

private slots:
    // Four cases for each of the two programs: three name a whole key that others can read, the
    // fourth a private file with the wrong content.
    void refusedByBoth_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("where"); // how the key is named: option, environment or file
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected"); // KEY stands for the file's path
        const QString kiosk = QStringLiteral(LAKVORA_APP);
        const QString admin = QStringLiteral(LAKVORA_ADMIN);
        const QStringList kioskRun;
        const QStringList adminRun{QStringLiteral("player"), QStringLiteral("show"), QStringLiteral("ann")};
        const QString open =
            QStringLiteral("The key file KEY is open to others than its owner (mode 0644): make it private with 'chmod 600 KEY'");
        const QString notKey = QStringLiteral("The key file KEY is not a Google key: it is not a JSON object");
        for (const auto &[name, program, arguments] : {std::tuple{"kiosk", kiosk, kioskRun}, std::tuple{"tool", admin, adminRun}}) {
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(what))));
            };
            row("option, open to all") << program << arguments << QStringLiteral("option") << m_key.json() << 0644 << open;
            row("environment, open to all") << program << arguments << QStringLiteral("environment") << m_key.json() << 0644 << open;
            row("file, open to all") << program << arguments << QStringLiteral("file") << m_key.json() << 0644 << open;
            // With mode 0600 the complaint about access cannot apply, so the content alone is what
            // is refused.
            row("option, the bare private key") << program << arguments << QStringLiteral("option") << m_key.privatePem() << 0600 << notKey;
        }
    }
    void refusedByBoth()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, where);
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        const QString key = GoogleKey::write(m_home.filePath(QStringLiteral("key.json")), content, unsigned(mode));
        QProcessEnvironment environment = lakvora::test::kioskEnvironment(QString(), m_home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A leak report could itself give a non-zero status and so hide a program that ended
        // without refusing the key.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        // Only a "file" row may find the key through the settings. Without this, the file left by
        // "kiosk, file, open to all" would still name the same path in "tool, environment, open to
        // all", which could then pass though the variable was ignored.
        QFile::remove(m_home.filePath(QStringLiteral("config/Lakvora/settings.conf")));
        QStringList all{QStringLiteral("--project"), QStringLiteral("demo-keys")};
        if (where == u"option") {
            all << QStringLiteral("--credentials") << key;
        } else if (where == u"environment") {
            environment.insert(QStringLiteral("GOOGLE_APPLICATION_CREDENTIALS"), key);
        } else {
            QDir().mkpath(m_home.filePath(QStringLiteral("config/Lakvora")));
            // The settings file may be 0644, as it holds only the path; the mode under test is
            // that of the key file.
            GoogleKey::write(m_home.filePath(QStringLiteral("config/Lakvora/settings.conf")), "credentials = " + key.toUtf8() + '\n', 0644);
        }
        const Run result = run(program, all + arguments, environment);
        QVERIFY2(result.status != 0, qPrintable(result.output));
        // The replacement is case-sensitive and covers each KEY: the message about the mode gets
        // the path twice, while its words "key file" stay as they are.
        QVERIFY2(result.output.contains(expected.replace(QStringLiteral("KEY"), key)), qPrintable(result.output));
        // These words stand in the header of a PEM private key, so finding them would mean that a
        // message quoted the file.
        QVERIFY2(!result.output.contains(QStringLiteral("PRIVATE KEY")), qPrintable(result.output));
    }

    // The settings listing names the file and where it was named, never what it holds.
    void listedByItsPathAlone()
    {
        const QString key = GoogleKey::write(m_home.filePath(QStringLiteral("key.json")), m_key.json(), 0600);
        QProcessEnvironment environment = lakvora::test::kioskEnvironment(QString(), m_home);
        environment.insert(QStringLiteral("GOOGLE_APPLICATION_CREDENTIALS"), key);
        const Run result = run(QStringLiteral(LAKVORA_APP), {QStringLiteral("--print-config")}, environment);
        QCOMPARE(result.status, 0);
        // The path is escaped so that its dots match only dots, and MultilineOption lets ^ and $
        // match at one line of the longer listing.
        QVERIFY2(
            result.output.contains(QRegularExpression(
                QStringLiteral("^credentials += %1 +# environment GOOGLE_APPLICATION_CREDENTIALS$").arg(QRegularExpression::escape(key)),
                QRegularExpression::MultilineOption)),
            qPrintable(result.output));
        QVERIFY(!result.output.contains(GoogleKey::email()));
        QVERIFY(!result.output.contains(QStringLiteral("PRIVATE KEY")));
    }
};

QTEST_GUILESS_MAIN(KeyFiles)
#include "tst_key_files.moc"
