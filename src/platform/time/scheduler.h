#pragma once

#include <QDateTime>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lakvora::time {

// Periodic and one-shot timers. Production runs them on QTimer; tests on ManualScheduler's virtual time.
// A timer started from a timer's callback counts from the moment that callback was due, not from when it
// ran: a clock that restarts itself from its own late tick keeps its grid, and lateness is never added up.
// A periodic timer keeps its grid too, unless a callback comes a whole period late (a stopped machine),
// when it starts a new grid rather than firing the missed ones in a rush.
class Scheduler {
public:
    using TimerId = quint64;
    virtual ~Scheduler() = default;

    virtual TimerId periodic(std::chrono::milliseconds period, std::function<void()> callback) = 0;
    virtual TimerId once(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    // Cancelling an unknown or finished timer does nothing.
    virtual void cancel(TimerId id) = 0;
};

// `co_await SleepFor{scheduler, delay}` resumes the coroutine after `delay` of the scheduler's time.
struct SleepFor {
    Scheduler &scheduler;
    std::chrono::milliseconds delay;
    bool await_ready() const noexcept { return delay.count() <= 0; }
    void await_suspend(std::coroutine_handle<> caller) const
    {
        scheduler.once(delay, [caller] { caller.resume(); });
    }
    void await_resume() const noexcept {}
};

// The wall clock, local time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class QtScheduler : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    TimerId periodic(std::chrono::milliseconds period, std::function<void()> callback) override;
    TimerId once(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;

private:
    struct Timers;
    TimerId add(std::chrono::milliseconds delay, std::chrono::milliseconds period, std::function<void()> callback);
    void arm(TimerId id);
    void fire(TimerId id);
    std::unique_ptr<Timers> m_timers;
};

// In UTC: local time is worked out only where a moment is shown or names a day. Every use of a local
// QDateTime has the C library look at the zone file again.
class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

// Virtual time for tests: advance() fires every timer that falls due, in order of due time and then of
// creation, including timers that callbacks start on the way. It is also the clock that goes with it.
class ManualScheduler : public Scheduler, public Clock {
public:
    explicit ManualScheduler(const QDateTime &start = QDateTime(QDate(2026, 12, 17), QTime(9, 0)));

    TimerId periodic(std::chrono::milliseconds period, std::function<void()> callback) override;
    TimerId once(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    QDateTime now() const override;

    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    int activeTimers() const { return int(m_timers.size()); }
    // Every callback from now on runs this long after it was due, as on a busy machine.
    void setLateness(std::chrono::milliseconds lateness) { m_lateness = lateness; }

private:
    struct Timer {
        std::chrono::milliseconds due;
        std::chrono::milliseconds period; // zero for one-shot
        std::function<void()> callback;
    };
    TimerId add(std::chrono::milliseconds delay, std::chrono::milliseconds period, std::function<void()> callback);

    QDateTime m_start;
    std::chrono::milliseconds m_elapsed{0};
    std::chrono::milliseconds m_lateness{0};
    // The due time of the callback that runs, which timers started by it count from.
    std::optional<std::chrono::milliseconds> m_running;
    TimerId m_next = 1;
    std::map<TimerId, Timer> m_timers;
};

} // namespace lakvora::time
