#include "turn_end.h"

#include <QCoreApplication>
#include <QThread>

#include <vector>

namespace lakvora::time {

namespace {

struct Deferred {
    QPointer<QObject> context;
    bool hasContext;
    std::function<void()> work;
};

struct TurnQueue {
    std::vector<Deferred> waiting;
    bool posted = false;
    int scopes = 0;
};

TurnQueue queue;

void runWaiting()
{
    // Work asked for from here on waits for a turn of its own, as a call posted now would.
    std::vector<Deferred> due;
    due.swap(queue.waiting);
    queue.posted = false;
    for (Deferred &item : due) {
        if (!item.hasContext || item.context)
            item.work();
    }
}

} // namespace

void atTurnEnd(QObject *context, std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT(app && QThread::currentThread() == app->thread());
    queue.waiting.push_back({context, context != nullptr, std::move(work)});
    if (queue.posted || queue.scopes > 0)
        return;
    queue.posted = QMetaObject::invokeMethod(app, runWaiting, Qt::QueuedConnection);
}

TurnScope::TurnScope()
{
    ++queue.scopes;
}

TurnScope::~TurnScope()
{
    if (--queue.scopes == 0 && !queue.waiting.empty())
        runWaiting();
}

} // namespace lakvora::time
