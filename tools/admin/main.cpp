#include "admin.h"

#include "app/configuration.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace {

// A password from standard input: typed at a terminal without echo, or the first line of a pipe.
std::optional<QString> readPassword(const QString &prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::cerr << prompt.toStdString() << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << '\n';
    }
    if (!got)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// A line typed at a terminal, shown as it is typed; nothing without a terminal.
std::optional<QString> askAtTerminal(const QString &prompt)
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::cerr << prompt.toStdString() << std::flush;
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    return QString::fromStdString(line);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lakvora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LAKVORA_VERSION));
    // Named as the application, so that the embedded store is found where the application keeps it.
    QCoreApplication::setApplicationName(QStringLiteral("Lakvora"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    lakvora::admin::Io io{out, err, readPassword, bool(isatty(STDIN_FILENO)), askAtTerminal};
    QList<QByteArray> raw;
    for (int i = 1; i < argc; ++i)
        raw.append(QByteArray(argv[i]));
    if (const std::optional<QString> refusal = lakvora::admin::undecodableArgument(raw)) {
        err << "lakvora-admin: " << *refusal << Qt::endl;
        return lakvora::admin::Usage;
    }
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The kiosk's own files, so that the tool and the kiosk open one store.
    const int status =
        lakvora::admin::run(QCoreApplication::arguments().mid(1), environment, io, lakvora::config::standardFiles(environment));
    out.flush();
    err.flush();
    return status;
}
