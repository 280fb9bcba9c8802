/*
 * Turns text into single, bounded log lines and gives them the priority prefix that the systemd
 * journal reads. forLog() does the escaping and cutting, and both startupError() and the Qt
 * message handler pass their text through it. Whether a prefix is written depends on
 * writesToJournal(), asked anew for each line. keepDiagnosticsOnOneLine() puts the handler in
 * front of the one installed before it, which still gets the messages that do not go to the
 * journal.
 */
#include "log_text.h"

#include <QtGlobal>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace lakvora::sys {

namespace {

bool breaksALine(char32_t c)
{
    // C0 and C1 controls, DEL, and the line and paragraph separators that some viewers break on.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

void appendEscaped(QString &out, char32_t c)
{
    switch (c) {
    case '\n': out += QStringLiteral("\\n"); return;
    case '\r': out += QStringLiteral("\\r"); return;
    case '\t': out += QStringLiteral("\\t"); return;
    default:
        out += c < 0x100 ? QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'))
                         : QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
}

} // namespace

// The limit counts the escaped output, and the closing mark comes on top of it. With a limit of 5,
// "abcd" and a newline has its escape reach 6, so the result is "abcd" and the mark for 5
// characters.
QString forLog(QStringView text, qsizetype limit)
{
    QString out;
    out.reserve(std::min(text.size(), limit) + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        // Whole characters only: a surrogate pair is never cut in two.
        const qsizetype step = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const char32_t c = step == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const qsizetype before = out.size();
        if (breaksALine(c))
            appendEscaped(out, c);
        else
            out += text.mid(i, step);
        if (out.size() > limit) {
            // Takes back the whole last step, so an escape is not left half written.
            out.truncate(before);
            break;
        }
        i += step;
    }
    // True only when the loop stopped early; text that fits exactly gets no mark.
    if (i < text.size())
        out += QStringLiteral("…[cut, %1 characters in all]").arg(text.size());
    return out;
}

bool writesToJournal(int fd)
{
    // systemd names the journal's stream as "device:inode" when it connects a service's output to it.
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    // "8:12345" splits into device 8 and inode 12345. No colon, as when the variable is unset,
    // gives -1, and an empty device part gives 0; both mean no journal.
    const qsizetype colon = stream.indexOf(':');
    struct stat status {};
    if (colon <= 0 || ::fstat(fd, &status) != 0)
        return false;
    bool deviceOk = false, inodeOk = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeOk);
    // The variable stays set when a stream is redirected elsewhere, so the descriptor's own device
    // and inode have to match it. The flags are needed because a failed conversion yields 0.
    return deviceOk && inodeOk && device == qulonglong(status.st_dev) && inode == qulonglong(status.st_ino);
}

QByteArray journalPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "<7>";
    case QtInfoMsg: return "<6>";
    case QtWarningMsg: return "<4>";
    case QtCriticalMsg: return "<3>";
    case QtFatalMsg: return "<2>";
    }
    return {};
}

// Writes to stderr directly, not through Qt's logging, so it does not depend on which message
// handler is installed.
void startupError(const QString &text)
{
    const QByteArray prefix = writesToJournal(STDERR_FILENO) ? journalPriority(QtCriticalMsg) : QByteArray();
    const QByteArray bytes = prefix + "lakvora: " + forLog(text, lineLimit).toUtf8() + '\n';
    std::fflush(stderr);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

namespace {

// Set by keepDiagnosticsOnOneLine() and called by oneLineHandler() outside the journal.
QtMessageHandler previousHandler = nullptr;

void oneLineHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = forLog(message, lineLimit);
    if (writesToJournal(STDERR_FILENO)) {
        // Each line with its priority, so that the journal tells errors from notes.
        const QByteArray bytes = journalPriority(type) + qFormatLogMessage(type, context, line).toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        // Leaves before the earlier handler, which could write the same message a second time.
        return;
    }
    if (previousHandler)
        previousHandler(type, context, line);
}

} // namespace

void keepDiagnosticsOnOneLine()
{
    const QtMessageHandler current = qInstallMessageHandler(oneLineHandler);
    // On a second call Qt returns oneLineHandler itself; storing that would make the handler call
    // itself without end.
    if (current != oneLineHandler)
        previousHandler = current;
}

} // namespace lakvora::sys
