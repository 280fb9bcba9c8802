#include "console.h"

#include "log_text.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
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

namespace {
// Written by the signal handler, read by the event loop.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}
} // namespace

void quitOnTermination()
{
    onTermination([] { QCoreApplication::exit(0); });
}

void onTermination(std::function<void()> act)
{
    static std::function<void()> current;
    current = std::move(act);
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        if (current)
            current();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace lakvora::sys
