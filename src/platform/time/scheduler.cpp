#include "scheduler.h"

#include <QTimer>

namespace lakvora::time {

struct QtScheduler::Timers {
    Scheduler::TimerId next = 1;
    std::map<Scheduler::TimerId, std::unique_ptr<QTimer>> live;
};

QtScheduler::QtScheduler()
    : m_timers(std::make_unique<Timers>())
{
}

QtScheduler::~QtScheduler() = default;

Scheduler::TimerId QtScheduler::periodic(std::chrono::milliseconds period, std::function<void()> callback)
{
    const TimerId id = m_timers->next++;
    auto timer = std::make_unique<QTimer>();
    // A one-second round clock must not drift by the coarse timer's 5 % slack.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(period);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(callback));
    timer->start();
    m_timers->live.emplace(id, std::move(timer));
    return id;
}

Scheduler::TimerId QtScheduler::once(std::chrono::milliseconds delay, std::function<void()> callback)
{
    const TimerId id = m_timers->next++;
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    timer->setInterval(delay);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, callback = std::move(callback)] {
        // Forget the timer first: the callback may start or cancel others.
        auto it = m_timers->live.find(id);
        std::unique_ptr<QTimer> self = std::move(it->second);
        m_timers->live.erase(it);
        self.release()->deleteLater();
        callback();
    });
    timer->start();
    m_timers->live.emplace(id, std::move(timer));
    return id;
}

void QtScheduler::cancel(TimerId id)
{
    auto it = m_timers->live.find(id);
    if (it == m_timers->live.end())
        return;
    it->second->stop();
    // A periodic timer may cancel itself from its own callback.
    it->second.release()->deleteLater();
    m_timers->live.erase(it);
}

ManualScheduler::ManualScheduler(QDateTime start)
    : m_start(std::move(start))
{
}

Scheduler::TimerId ManualScheduler::add(std::chrono::milliseconds delay, std::chrono::milliseconds period, std::function<void()> callback)
{
    const TimerId id = m_next++;
    m_timers.emplace(id, Timer{m_elapsed + delay, period, std::move(callback)});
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
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->second.due <= end && (next == m_timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == m_timers.end())
            break;
        m_elapsed = next->second.due;
        // Copy: the callback may cancel its own timer.
        std::function<void()> callback = next->second.callback;
        if (next->second.period.count() > 0)
            next->second.due += next->second.period;
        else
            m_timers.erase(next);
        callback();
    }
    m_elapsed = end;
}

} // namespace lakvora::time
