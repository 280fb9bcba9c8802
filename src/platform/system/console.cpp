#include "console.h"

#include <QCoreApplication>

#include <cstdio>

namespace lakvora::sys {

void StdoutConsole::line(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Operators watch these lines live, often through a pipe.
    std::fflush(stdout);
}

void QtProcessExit::exit(int status)
{
    QCoreApplication::exit(status);
}

} // namespace lakvora::sys
