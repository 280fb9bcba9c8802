/*
 * Runs timers by one set of rules on two time sources: Qt's event loop, and a virtual time that
 * moves only in advance(). Both keep their timers in a map keyed by a rising id. A timer that
 * comes due is first given its next due time or erased, and only then does its callback run,
 * inside a TurnScope. While it runs, its due time is held as the point that newly started timers
 * count from.
 */
#include "scheduler.h"

#include "turn_end.h"

#include <QElapsedTimer>
#include <QTimer>

namespace lakvora::time {

struct QtScheduler::Timers {
    struct Entry {
        std::unique_ptr<QTimer> timer;
        std::chrono::milliseconds due;    // on `clock`
        std::chrono::milliseconds period; // zero for one-shot
        std::function<void()> callback;
    };
    Scheduler::TimerId next = 1;
    std::map<Scheduler::TimerId, Entry> live;
    QElapsedTimer clock;
    // Due time of the callback being run, empty outside callbacks; origin() falls back on the
    // clock then.
    std::optional<std::chrono::milliseconds> running;

    std::chrono::milliseconds now() const { return std::chrono::milliseconds(clock.elapsed()); }
    std::chrono::milliseconds origin() const { return running ? *running : now(); }
};

QtScheduler::QtScheduler() : m_timers(std::make_unique<Timers>())
{
    m_timers->clock.start();
}

QtScheduler::~QtScheduler() = default;

Scheduler::TimerId QtScheduler::periodic(std::chrono::milliseconds period, std::function<void()> callback)
{
    return add(period, period, std::move(callback));
}

Scheduler::TimerId QtScheduler::once(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return add(delay, std::chrono::milliseconds(0), std::move(callback));
}

Scheduler::TimerId QtScheduler::add(std::chrono::milliseconds delay, std::chrono::milliseconds period, std::function<void()> callback)
{
    const TimerId id = m_timers->next++;
    auto timer = std::make_unique<QTimer>();
    // A one-second round clock must not drift by the coarse timer's 5 % slack.
    timer->setTimerType(Qt::PreciseTimer);
    // Single shot even for a periodic timer: fire() works out each next due time and arms the
    // timer again, so a wait can differ from the period.
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id] { fire(id); });
    m_timers->live.emplace(id, Timers::Entry{std::move(timer), m_timers->origin() + delay, period, std::move(callback)});
    arm(id);
    return id;
}

void QtScheduler::arm(TimerId id)
{
    Timers::Entry &entry = m_timers->live.at(id);
    // Only the time left is waited, which absorbs lateness: due at 6000 with the clock at 5030
    // gives 970 ms. A due time already past gives 0.
    entry.timer->start(std::max(std::chrono::milliseconds(0), entry.due - m_timers->now()));
}

void QtScheduler::fire(TimerId id)
{
    auto it = m_timers->live.find(id);
    if (it == m_timers->live.end())
        return;
    const std::chrono::milliseconds due = it->second.due;
    // Copy: the callback may cancel its own timer, or start others.
    const std::function<void()> callback = it->second.callback;
    if (it->second.period.count() > 0) {
        const std::chrono::milliseconds now = m_timers->now();
        it->second.due = due + it->second.period;
        // With a period of 1000, a tick due at 5000 but run at 6200 is next due at 7200, since
        // 6000 has passed.
        if (it->second.due <= now) // a whole period late: a new grid from here
            it->second.due = now + it->second.period;
        arm(id);
    } else {
        // This runs inside the timer's own timeout signal, so the object has to outlive the call;
        // the event loop deletes it later.
        it->second.timer.release()->deleteLater();
        m_timers->live.erase(it);
    }
    // A callback that runs an event loop can let another timer fire inside it, so the outer due
    // time is put back afterwards.
    const std::optional<std::chrono::milliseconds> outer = m_timers->running;
    m_timers->running = due;
    {
        TurnScope turn;
        callback();
    }
    m_timers->running = outer;
}

void QtScheduler::cancel(TimerId id)
{
    auto it = m_timers->live.find(id);
    if (it == m_timers->live.end())
        return;
    it->second.timer->stop();
    // A timer may cancel itself from its own callback.
    it->second.timer.release()->deleteLater();
    m_timers->live.erase(it);
}

ManualScheduler::ManualScheduler(const QDateTime &start) : m_start(start.toUTC()) {}

Scheduler::TimerId ManualScheduler::add(std::chrono::milliseconds delay, std::chrono::milliseconds period, std::function<void()> callback)
{
    const TimerId id = m_next++;
    m_timers.emplace(id, Timer{(m_running ? *m_running : m_elapsed) + delay, period, std::move(callback)});
    return id;
}

Scheduler::TimerId ManualScheduler::periodic(std::chrono::milliseconds period, std::function<void()> callback)
{
    return add(period, period, std::move(callback));
}

Scheduler::TimerId ManualScheduler::once(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return add(delay, std::chrono::milliseconds(0), std::move(callback));
}

void ManualScheduler::cancel(TimerId id)
{
    m_timers.erase(id);
}

QDateTime ManualScheduler::now() const
{
    return m_start.addMSecs(m_elapsed.count());
}

void ManualScheduler::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds end = m_elapsed + by;
    for (;;) {
        auto next = m_timers.end();
        // Searched afresh after each callback, which may have added or cancelled timers. Ids
        // ascend in the map, so the strict < lets the older of two timers due together go first.
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->second.due + m_lateness <= end && (next == m_timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == m_timers.end())
            break;
        const std::chrono::milliseconds due = next->second.due;
        // Keeps time from running back, as when a callback at 1030 lowers the lateness from 30 to
        // 0 and starts a timer due at 1000.
        m_elapsed = std::max(m_elapsed, due + m_lateness);
        // Copy: the callback may cancel its own timer.
        std::function<void()> callback = next->second.callback;
        if (next->second.period.count() > 0)
            next->second.due += next->second.period;
        else
            m_timers.erase(next);
        m_running = due;
        {
            TurnScope turn;
            callback();
        }
        m_running.reset();
    }
    m_elapsed = end;
}

} // namespace lakvora::time
