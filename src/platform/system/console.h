#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lakvora::sys {

// The program's fixed console lines ("object", "ro", "Error updating wheel number: ..."), one per line on
// standard output. Diagnostics go through the lakvora.* logging categories instead.
class Console {
public:
    virtual ~Console() = default;
    virtual void line(const QString &text) = 0;
};

class StdoutConsole : public Console {
public:
    void line(const QString &text) override;
};

class RecordingConsole : public Console {
public:
    void line(const QString &text) override { lines.append(text); }
    QStringList lines;
};

// Ends the program with a status. Production leaves the event loop so that start-up can close the store in
// order; tests record the call.
class ProcessExit {
public:
    virtual ~ProcessExit() = default;
    virtual void exit(int status) = 0;
};

// SIGTERM (systemctl stop, a shutdown) and SIGINT leave the event loop as Exit does, so that what the
// program holds (the store, the screen saver) is put back in order. Needs the application object.
void quitOnTermination();
// The same signals run `act` on the event loop instead, once each time one arrives; a later call replaces
// the act.
void onTermination(std::function<void()> act);

class QtProcessExit : public ProcessExit {
public:
    void exit(int status) override;
};

class RecordingExit : public ProcessExit {
public:
    void exit(int status) override
    {
        ++calls;
        this->status = status;
    }
    int calls = 0;
    std::optional<int> status;
};

} // namespace lakvora::sys
