#include "admin.h"

#include "app/configuration.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTextStream>

#include <sys/ioctl.h>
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

void writeOut(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

// The terminal drawn on whole: its own screen (the one before comes back at the end), no cursor, keys as
// they are typed. Ctrl-C still stops the tool, in order.
class TerminalScreen final : public lakvora::admin::Screen {
public:
    TerminalScreen()
    {
        tcgetattr(STDIN_FILENO, &m_saved);
        termios raw = m_saved;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        writeOut("\x1b[?1049h\x1b[?25l");
        QObject::connect(&m_keys, &QSocketNotifier::activated, &m_keys, [this] { read(); });
    }
    ~TerminalScreen() override
    {
        writeOut("\x1b[?25h\x1b[?1049l");
        tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    }
    QSize size() const override
    {
        winsize ws{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
            return {80, 24};
        return {ws.ws_col, ws.ws_row};
    }
    void show(const QStringList &rows) override
    {
        QByteArray out = "\x1b[H";
        for (qsizetype i = 0; i < rows.size(); ++i)
            out += rows[i].toUtf8() + "\x1b[K" + (i + 1 < rows.size() ? "\r\n" : "");
        writeOut(out + "\x1b[J");
    }

private:
    void read()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_keys.setEnabled(false); // the terminal went away
            return;
        }
        const QString typed = m_decode(QByteArrayView(buffer, n));
        for (qsizetype i = 0; i < typed.size(); ++i) {
            // A key's escape sequence (an arrow, a function key) is no text: skipped whole.
            if (typed[i] == QChar(0x1b) && i + 1 < typed.size() && (typed[i + 1] == u'[' || typed[i + 1] == u'O')) {
                i += 2;
                while (i < typed.size() && !(typed[i] >= QChar(0x40) && typed[i] <= QChar(0x7e)))
                    ++i;
                continue;
            }
            if (onKey)
                onKey(typed[i]);
        }
    }

    termios m_saved{};
    QSocketNotifier m_keys{STDIN_FILENO, QSocketNotifier::Read};
    QStringDecoder m_decode{QStringDecoder::Utf8};
};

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
    lakvora::admin::Io io{out, err, readPassword, bool(isatty(STDIN_FILENO)), askAtTerminal, [] {
                              return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? std::make_unique<TerminalScreen>()
                                                                                   : std::unique_ptr<TerminalScreen>();
                          }};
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
