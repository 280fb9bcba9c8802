#pragma once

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

namespace detail {

template<typename T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
};

// A coroutine function rather than a lambda, so that what it works on lives in its own frame.
template<typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, Outcome<T> *outcome, QEventLoop *loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->result = true;
        } else {
            outcome->result = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    loop->quit();
}

} // namespace detail

// Runs a task to its end on a local event loop and returns its result or rethrows its error. Unlike
// QCoro::waitFor it survives a task that throws; a task that hangs aborts the test run with a message.
template<typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    detail::Outcome<T> outcome;
    QEventLoop loop;
    auto running = detail::runInto(std::move(task), &outcome, &loop);
    if (!outcome.done) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!outcome.done)
        qFatal("a task did not complete within %lld ms", qlonglong(limit.count()));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.result); // NOLINT(bugprone-unchecked-optional-access): done without an error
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
