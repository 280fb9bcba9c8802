#pragma once

#include "platform/system/tasks.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>

namespace lakvora::test {

// Lets ready store calls and coalesced change signals complete: the embedded store and the game objects
// finish their work on later turns of the event loop.
inline void settle()
{
    for (int i = 0; i < 40; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs a task to its end on a local event loop and returns its result or rethrows its error; a task that
// hangs aborts the test run with a message.
template<typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    try {
        return sys::runToEnd(std::move(task), limit);
    } catch (const sys::TaskTimedOut &) {
        qFatal("a task did not complete within %lld ms", qlonglong(limit.count()));
    }
}

// The error a task ends with, or nothing when it succeeds.
template<typename E, typename T>
std::optional<E> failure(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    try {
        await(std::move(task), limit);
    } catch (const E &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace lakvora::test
