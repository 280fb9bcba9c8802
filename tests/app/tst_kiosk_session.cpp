// The built program on an X server of its own, as a kiosk session runs it: the screen stays lit while it
// runs (through the desktop's screen saver where there is one, else the X server's), everything is put back
// when it is stopped, and a stop by signal ends it in order.
#include "support/kiosk.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The screen saver and power saving of a display, as the X server tells them.
struct Saver {
    int timeout = -1;
    bool dpmsOn = false;
    bool dpmsCapable = false;
};

Saver saverOf(const QString &display)
{
    Saver saver;
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return saver;
    }
    if (xcb_get_screen_saver_reply_t *reply = xcb_get_screen_saver_reply(connection, xcb_get_screen_saver(connection), nullptr)) {
        saver.timeout = reply->timeout;
        std::free(reply);
    }
    const xcb_query_extension_reply_t *dpms = xcb_get_extension_data(connection, &xcb_dpms_id);
    if (xcb_dpms_capable_reply_t *capable =
            dpms && dpms->present ? xcb_dpms_capable_reply(connection, xcb_dpms_capable(connection), nullptr) : nullptr) {
        saver.dpmsCapable = capable->capable;
        std::free(capable);
    }
    if (saver.dpmsCapable) {
        if (xcb_dpms_info_reply_t *info = xcb_dpms_info_reply(connection, xcb_dpms_info(connection), nullptr)) {
            saver.dpmsOn = info->state;
            std::free(info);
        }
    }
    xcb_disconnect(connection);
    return saver;
}

} // namespace

// What a desktop's screen saver service answers: a cookie per hold, and which are held.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QMap<uint, QString> held; // cookie: application
    uint next = 41;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        Q_UNUSED(reason)
        held.insert(++next, application);
        return next;
    }
    void UnInhibit(uint cookie) { held.remove(cookie); }
};

class KioskSession : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QProcess m_server;
    QString m_display;

    // The program started on the display with `bus` as its session bus; its output merged.
    void start(QProcess &program, const QString &bus)
    {
        QProcessEnvironment environment = lakvora::test::kioskEnvironment(m_display, m_home);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        // Under the sanitizers, the window system's plugins leave their last frame unfreed at a normal
        // exit, which the leak check would turn into a failing status; this test is about that status.
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizer + (sanitizer.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(LAKVORA_APP),
                      {QStringLiteral("--store-path"), m_home.filePath(QStringLiteral("store.sqlite3")), QStringLiteral("--mute")});
        QVERIFY(program.waitForStarted());
    }

    static bool waitFor(QProcess &program, QString &output, const QString &text)
    {
        QElapsedTimer timer;
        timer.start();
        while (!output.contains(text) && timer.elapsed() < 20000 && program.state() != QProcess::NotRunning) {
            program.waitForReadyRead(200);
            output += QString::fromLocal8Bit(program.readAll());
            QCoreApplication::processEvents();
        }
        return output.contains(text);
    }

private slots:
    void initTestCase()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            QSKIP("Xvfb is needed (scripts/install-deps installs it)");
        m_server.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
        QVERIFY(m_server.waitForStarted() && m_server.waitForReadyRead(10000));
        m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    // Without a desktop screen saver: the X server's own is turned off while the kiosk runs, and put back
    // after SIGTERM (what systemctl stop sends), which ends the program with status 0.
    void theXServerStaysAwake()
    {
        const Saver before = saverOf(m_display);
        QVERIFY(before.timeout > 0);
        QProcess program;
        start(program, QStringLiteral("unix:path=%1").arg(m_home.filePath(QStringLiteral("no-bus"))));
        QString output;
        QVERIFY2(waitFor(program, output, QStringLiteral("screen saver and power saving are off")), qPrintable(output));
        const Saver during = saverOf(m_display);
        QCOMPARE(during.timeout, 0);
        QVERIFY(!during.dpmsOn);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        output += QString::fromLocal8Bit(program.readAll());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(output));
        const Saver after = saverOf(m_display);
        QCOMPARE(after.timeout, before.timeout);
        QCOMPARE(after.dpmsOn, before.dpmsOn);
    }

    // With a desktop screen saver on the session bus: it is asked to hold off, and let go at the end; the
    // X server's settings are left to the desktop.
    void theDesktopIsAskedFirst()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is needed (scripts/install-deps installs it)");
        QProcess bus;
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(bus.waitForStarted() && bus.waitForReadyRead(10000));
        const QString address = QString::fromLatin1(bus.readLine().trimmed());
        FakeScreenSaver saver;
        {
            QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
            QVERIFY(connection.isConnected());
            QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver, QDBusConnection::ExportAllSlots));
            QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        }
        const Saver before = saverOf(m_display);
        QProcess program;
        start(program, address);
        QString output;
        QVERIFY2(waitFor(program, output, QStringLiteral("desktop's screen saver is held off")), qPrintable(output));
        QCOMPARE(saver.held.values(), QStringList{QStringLiteral("Lakvora")});
        QCOMPARE(saverOf(m_display).timeout, before.timeout);

        program.terminate();
        QElapsedTimer timer;
        timer.start();
        while (program.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
            program.waitForFinished(50);
            QCoreApplication::processEvents();
        }
        QCOMPARE(program.exitCode(), 0);
        QTRY_VERIFY(saver.held.isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        bus.terminate();
        bus.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(KioskSession)
#include "tst_kiosk_session.moc"
