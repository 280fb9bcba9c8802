// The built application on a fresh embedded store: it starts, shows the splash, moves on to the login
// screen, and finds every asset and QML file it needs on the way. Its screen gallery draws every screen.
#include "support/kiosk.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Each test starts the built program, LAKVORA_APP, as a child process with an environment of its
// own and judges it from outside: by exit code, standard error, the files it leaves and the
// libraries it has mapped. Output is read after the child has ended, so the checks see what it
// wrote up to its last moment.
class Smoke : public QObject {
    Q_OBJECT

private slots:
    // The embedded store never loads the Firestore client (gRPC and its libraries cost every start some
    // 25 ms); a Firestore store loads it into the program, which lends it the core. Nothing answers at
    // the emulator's address: the splash's check fails, as on a lost network, and the login screen follows.
    void startsCleanly_data()
    {
        QTest::addColumn<QStringList>("store");
        QTest::addColumn<bool>("client");
        QTest::newRow("embedded") << QStringList{QStringLiteral("--store"), QStringLiteral("local")} << false;
        QTest::newRow("firestore") << QStringList{QStringLiteral("--project"),        QStringLiteral("smoke"),
                                                  QStringLiteral("--emulator-host"),  QStringLiteral("127.0.0.1:9"),
                                                  QStringLiteral("--store-deadline"), QStringLiteral("1")}
                                   << true;
    }
    void startsCleanly()
    {
        QFETCH(QStringList, store);
        QFETCH(bool, client);
        QTemporaryDir home;
        QProcessEnvironment environment = lakvora::test::kioskEnvironment(QString(), home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The two checks for "Splash" and "LoginPage" below read the navigator's debug lines from
        // standard error. Without this rule the category may stay silent and the test would fail
        // although both screens were shown.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lakvora.navigation.debug=true"));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(LAKVORA_APP),
                  QStringList{QStringLiteral("--store-path"), home.filePath(QStringLiteral("store.sqlite3"))} + store);
        QVERIFY(app.waitForStarted());
        // The splash decides after five seconds.
        QVERIFY(!app.waitForFinished(6500));
        // The kernel drops a process's maps file when it exits, so it has to be read while the
        // program still runs, before terminate(). By then the splash has decided, and a library
        // loaded for its store check is in the list.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        app.terminate();
        app.waitForFinished(5000);
        const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("to \"Splash\"")) && errors.contains(QStringLiteral("to \"LoginPage\"")),
                 qPrintable(errors));
        // QML reports a failed binding or a missing file as a message and carries on, so the
        // program would look healthy by its exit alone. Any one of these pieces of text in its
        // output fails the test, which then prints the whole output.
        for (const char *sign : {"Missing asset", "not shown", "qrc:", "TypeError", "ReferenceError", "Cannot open", "Failed to get image",
                                 "could not be loaded"})
            QVERIFY2(!errors.contains(QLatin1String(sign)), qPrintable(errors));
        // Both libraries are compared with the row's flag, so the check works in two directions:
        // the embedded row fails if either is mapped, the Firestore row fails if either is not.
        QCOMPARE(mapped.contains("liblakvora-firestore"), client);
        QCOMPARE(mapped.contains("libgrpc"), client);
    }

    // Without a display or a store: one picture per screen and state, each of the size asked for.
    void gallery()
    {
        QTemporaryDir out;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With both variables gone the gallery has to find a way to draw by itself. A Wayland
        // socket is looked up by name below XDG_RUNTIME_DIR, so the empty temporary directory set
        // there keeps a running desktop session out of reach too.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), out.path());
        QProcess app;
        app.setProcessEnvironment(environment);
        const QString dir = out.filePath(QStringLiteral("shots"));
        app.start(QStringLiteral(LAKVORA_APP), {QStringLiteral("--gallery"), dir, QStringLiteral("--size"), QStringLiteral("1280x800")});
        QVERIFY(app.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
        // The exit code means something only after a normal exit, so the exit status is tested
        // first; a crash fails here with the program's output as the message.
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0, qPrintable(errors));
        for (const char *sign : {"Missing asset", "not shown", "qrc:", "TypeError", "ReferenceError"})
            QVERIFY2(!errors.contains(QLatin1String(sign)), qPrintable(errors));
        // Four fixed names here and two for each of four games make twelve pictures. A new screen
        // in the gallery needs its name added, or the check for leftover files below fails.
        QStringList expected{QStringLiteral("splash"), QStringLiteral("login"), QStringLiteral("game-select"),
                             QStringLiteral("exit-dialog")};
        for (const char *game : {"green", "golden", "roulette", "sorat"})
            expected << QLatin1String(game) + QStringLiteral("-start") << QLatin1String(game) + QStringLiteral("-round");
        // The list is used up as names are found: removeOne() gives false for a picture that is
        // missing, and whatever remains after the loop is a picture nobody expected.
        QStringList written = QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        for (const QString &name : expected) {
            const QString file = name + QStringLiteral(".png");
            QVERIFY2(written.removeOne(file), qPrintable(file));
            // A file that cannot be decoded gives a null image of size 0x0, so the size comparison
            // also catches a broken picture. It comes before the pixel reads, whose coordinates
            // lie inside 1280x800.
            const QImage picture(QDir(dir).filePath(file));
            QCOMPARE(picture.size(), QSize(1280, 800));
            // Not one flat colour: something was drawn.
            QVERIFY2(picture.pixel(5, 5) != picture.pixel(640, 400) || picture.pixel(640, 400) != picture.pixel(1200, 700),
                     qPrintable(file));
        }
        QVERIFY2(written.isEmpty(), qPrintable(written.join(u' ')));

        // Mid-round, every wheel stands turned to the result read back: its area differs from the picture
        // before the first read, where it rests.
        for (const char *game : {"green", "golden", "roulette", "sorat"}) {
            const QImage start(QDir(dir).filePath(QLatin1String(game) + QStringLiteral("-start.png")));
            const QImage round(QDir(dir).filePath(QLatin1String(game) + QStringLiteral("-round.png")));
            // The wheel's area as shares of the picture: at 1280x800 it starts at (512, 96) and is
            // 256 wide and 320 high. QRect's bottom() and right() are the last row and column
            // inside, 415 and 767, hence the <= in both loops.
            const QRect wheel(int(0.4 * start.width()), int(0.12 * start.height()), int(0.2 * start.width()), int(0.4 * start.height()));
            qsizetype changed = 0;
            for (int y = wheel.top(); y <= wheel.bottom(); ++y) {
                for (int x = wheel.left(); x <= wheel.right(); ++x) {
                    const QRgb a = start.pixel(x, y), b = round.pixel(x, y);
                    // The three channel differences are added up, so a faint change does not
                    // count: 20 in each channel gives 60 and is passed over, 21, 20 and 20 give 61
                    // and count.
                    if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 60)
                        ++changed;
                }
            }
            // Of the 81,920 pixels in the area more than 1 percent must differ, that is at least
            // 820. A wheel drawn in the same position twice stays below that even if a few pixels
            // vary.
            const double share = double(changed) / double(wheel.width() * wheel.height());
            QVERIFY2(share > 0.01, qPrintable(QStringLiteral("%1: %2 of the wheel's area changed").arg(QLatin1String(game)).arg(share)));
        }

        // A size it cannot draw at is refused before anything is written.
        QProcess wrong;
        wrong.setProcessEnvironment(environment);
        wrong.start(QStringLiteral(LAKVORA_APP),
                    {QStringLiteral("--gallery"), out.filePath(QStringLiteral("none")), QStringLiteral("--size"), QStringLiteral("wide")});
        QVERIFY(wrong.waitForFinished(10000));
        // A bad argument ends with 2, where a missing display ends with 1, so a caller can tell
        // the two apart by the status alone.
        QCOMPARE(wrong.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(wrong.readAllStandardError()).contains(QStringLiteral("--size")));
        QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("none"))));
    }

    // Without a display: one line that names what is missing and a failure status, never the toolkit's abort
    // with its advice to reinstall.
    void withoutADisplayItSaysWhy_data()
    {
        QTest::addColumn<QString>("display"); // empty: none set
        QTest::addColumn<QString>("line");
        QTest::newRow("none set") << QString()
                                  << QStringLiteral(
                                         "lakvora: there is no display to show the kiosk on: neither DISPLAY nor WAYLAND_DISPLAY is set");
        // A display that is named but has no server behind it takes another path than none at all,
        // and its message has to repeat the name that was tried.
        QTest::newRow("no server there") << QStringLiteral(":7913")
                                         << QStringLiteral("lakvora: the display DISPLAY=:7913 could not be opened");
    }
    void withoutADisplayItSaysWhy()
    {
        QFETCH(QString, display);
        QFETCH(QString, line);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes as well: a value such as "offscreen" from the surrounding
        // environment would let the program start without a display, and it would never reach the
        // message.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(LAKVORA_APP), {QStringLiteral("--store-path"), home.filePath(QStringLiteral("store.sqlite3"))});
        QVERIFY(app.waitForFinished(20000));
        const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        QVERIFY2(errors.contains(line), qPrintable(errors));
        // The missing first letter lets one check match both "Reinstalling" and "reinstall".
        QVERIFY2(!errors.contains(QStringLiteral("einstall")), qPrintable(errors));
    }

    // One kiosk per user and display: a second start says so and ends; the first plays on.
    void aSecondInstanceOnTheSameDisplayEnds()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            QSKIP("Xvfb is needed (scripts/install-deps installs it)");
        QProcess x;
        // With -displayfd the server picks a free display number itself and writes it to the given
        // descriptor, here standard output, once it accepts clients. Reading that line gives the
        // number and also waits until the server is ready; "99" becomes ":99".
        x.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
        QVERIFY(x.waitForStarted() && x.waitForReadyRead(10000));
        const QString display = QLatin1Char(':') + QString::fromLatin1(x.readLine().trimmed());
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.remove(QStringLiteral("GOOGLE_CLOUD_PROJECT"));
        const QStringList arguments{QStringLiteral("--store-path"), home.filePath(QStringLiteral("store.sqlite3"))};
        // Declared after the server and the directory, both processes are destroyed before them. A
        // QProcess kills a child that still runs when it is destroyed, so a failed check leaves no
        // kiosk behind.
        QProcess first, second;
        first.setProcessEnvironment(environment);
        second.setProcessEnvironment(environment);
        first.start(QStringLiteral(LAKVORA_APP), arguments);
        QVERIFY(first.waitForStarted());
        // The two seconds show that the first instance stays up and give it time to take its place
        // on the display. Started together, either of the two could be the one that ends.
        QVERIFY(!first.waitForFinished(2000));
        second.start(QStringLiteral(LAKVORA_APP), arguments);
        QVERIFY(second.waitForFinished(20000));
        const QString errors = QString::fromLocal8Bit(second.readAllStandardError());
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(errors.contains(
                     QStringLiteral("lakvora: Lakvora runs on this display already (process %1); this one ends").arg(first.processId())),
                 qPrintable(errors));
        QCOMPARE(first.state(), QProcess::Running);
        // The first instance is ended while its display still exists; were the server stopped
        // first, it would end from a lost connection instead.
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        x.terminate();
        x.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(Smoke)
#include "tst_smoke.moc"
