#include "console.h"

#include "log_text.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace lakvora::sys {

void StdoutConsole::line(const QString &text)
{
    // One line whatever its parts hold: a forged line can never start inside it.
    // The games' fixed lines are notices in the journal.
    const QByteArray prefix = writesToJournal(STDOUT_FILENO) ? QByteArrayLiteral("<5>") : QByteArray();
    const QByteArray bytes = prefix + forLog(text, lineLimit).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Operators watch these lines live, often through a pipe.
    std::fflush(stdout);
}

void QtProcessExit::exit(int status)
{
    QCoreApplication::exit(status);
}

} // namespace lakvora::sys
