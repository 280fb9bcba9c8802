#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace lakvora::sys {

// Starts work that nobody awaits. The coroutine library drops whatever such work throws without a word;
// here an error of any type is logged with `what` ("green: the draw at 51"). Clean-up that must happen
// whatever the work throws belongs in the work's own scope guards, which run as the error leaves them.
void detach(QCoro::Task<void> task, const QString &what);

// A task that did not end within the time given to it.
class TaskTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// Runs a task to its end on a local event loop, for programs that do one thing and then end: returns its
// result or rethrows its error (QCoro::waitFor never returns from a task that throws), and throws
// TaskTimedOut when it has not ended within `limit` (never with milliseconds::max(): a task that runs
// until it is stopped).
template<typename T>
T runToEnd(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    detail::Outcome<T> outcome;
    QEventLoop loop;
    auto running = detail::runInto(std::move(task), &outcome, &loop);
    if (!outcome.done) {
        if (limit != std::chrono::milliseconds::max())
            QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!outcome.done)
        throw TaskTimedOut("the task did not end within " + std::to_string(limit.count()) + " ms");
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.result); // NOLINT(bugprone-unchecked-optional-access): done without an error
}

} // namespace lakvora::sys
