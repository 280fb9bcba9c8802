#pragma once

#include <QPointF>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <chrono>

namespace lakvora::test {

// What the program sees as a kiosk session's: the X display, the folders of a home of its own, no cloud
// project from the machine's environment.
QProcessEnvironment kioskEnvironment(const QString &display, const QTemporaryDir &home);

// The built program as a kiosk runs it: full screen on its own X server (Xvfb), on a store of the local
// emulator, with a player already signed in on this desktop so that the splash leads to the game
// selection. Taps go through the X server (xdotool). Everything stops with this object.
class Kiosk {
public:
    ~Kiosk();

    // Empty on success, else why the kiosk could not start.
    QString start(const QString &emulatorHost, const QString &project, const QString &user, const QString &token, QSize screen);
    // Waits until the program has written `text` (standard output or error) at or after position `from` of
    // its output; false after `limit`.
    bool waitFor(const QString &text, std::chrono::milliseconds limit, qsizetype from = 0);
    // Everything written so far, both streams.
    QString output();
    void tap(QPointF at);
    QSize screen() const { return m_screen; }

private:
    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_program;
    QString m_display;
    QSize m_screen;
    QString m_output;
};

} // namespace lakvora::test
