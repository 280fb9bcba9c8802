/*
 * Runs the program as a child process on a private X server and drives it from outside. start
 * brings up the server, writes the signed-in player's preferences and then launches the program,
 * in that order, since each step feeds the next. After that, tap sends clicks through the display,
 * while output and waitFor follow the text the program writes, gathered in m_output.
 */
#include "kiosk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

namespace lakvora::test {

// Starts from the machine's environment, then points the configuration, data and runtime folders
// into the temporary home and drops the cloud variables, so the developer's own settings do not
// reach the program.
QProcessEnvironment kioskEnvironment(const QString &display, const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.remove(QStringLiteral("GOOGLE_CLOUD_PROJECT"));
    environment.remove(QStringLiteral("FIRESTORE_EMULATOR_HOST"));
    environment.remove(QStringLiteral("GOOGLE_APPLICATION_CREDENTIALS"));
    environment.insert(QStringLiteral("CLOUDSDK_CONFIG"), home.filePath(QStringLiteral("gcloud")));
    return environment;
}

Kiosk::~Kiosk()
{
    // The program goes first, while its display still exists. Each process gets five seconds to
    // end by itself before it is killed; m_home is declared first, so its folder is removed after
    // both are gone.
    for (QProcess *process : {&m_program, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
}

QString Kiosk::start(const QString &emulatorHost, const QString &project, const QString &user, const QString &token, QSize screen)
{
    m_screen = screen;
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("Xvfb and xdotool are needed (scripts/install-deps installs them)");
    // The server picks a free display and names it on its standard output.
    m_server.start(server,
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    // The first output is the display number, so its arrival also tells that the server is up. A
    // line of "99" becomes ":99".
    if (!m_server.waitForStarted() || !m_server.waitForReadyRead(10000))
        return QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
    m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());

    // The player signed in earlier on this desktop.
    const QDir config(m_home.filePath(QStringLiteral("config/Lakvora")));
    // The file must lie under the XDG_CONFIG_HOME that kioskEnvironment sets, and be there before
    // the program starts.
    config.mkpath(QStringLiteral("."));
    QFile preferences(config.filePath(QStringLiteral("Lakvora.conf")));
    if (!preferences.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + preferences.fileName();
    preferences.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    preferences.write(QStringLiteral("[General]\nusername=%1\nloginSession=%2\n").arg(user, token).toUtf8());
    preferences.close();

    QProcessEnvironment environment = kioskEnvironment(m_display, m_home);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lakvora.engine.debug=true\nlakvora.navigation.debug=true"));
    m_program.setProcessEnvironment(environment);
    // One merged stream lets waitFor find log lines and standard output alike.
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(QStringLiteral(LAKVORA_APP), {QStringLiteral("--project"), project, QStringLiteral("--emulator-host"), emulatorHost});
    if (!m_program.waitForStarted())
        return QStringLiteral("the program did not start");
    return {};
}

QString Kiosk::output()
{
    // readAll consumes what it returns, so the text is accumulated; it only grows, which keeps
    // earlier positions valid for waitFor's from.
    m_output += QString::fromLocal8Bit(m_program.readAll());
    return m_output;
}

bool Kiosk::waitFor(const QString &text, std::chrono::milliseconds limit, qsizetype from)
{
    QElapsedTimer timer;
    timer.start();
    // Output is read before the state is checked, so text written just before the program exits is
    // still found. Passing output().size() taken before a tap as from ignores older matches.
    while (output().indexOf(text, from) < 0) {
        if (timer.elapsed() > limit.count() || m_program.state() == QProcess::NotRunning)
            return false;
        // Short waits let the limit be checked even when the program stays silent; it can be
        // overrun by about 200 ms.
        m_program.waitForReadyRead(200);
    }
    return true;
}

void Kiosk::tap(QPointF at)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(environment);
    // Moving and clicking in one call keeps them in order. Coordinates are whole pixels, so 682.5
    // becomes 683. This waits for the tool, not for the program's reaction.
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(qRound(at.x())), QString::number(qRound(at.y())),
                                           QStringLiteral("click"), QStringLiteral("1")});
    tool.waitForFinished(10000);
}

} // namespace lakvora::test
