#include "turn_end.h"

#include <QAbstractEventDispatcher>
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
    // Notices asked for while the waiting work runs, for the end of that run.
    std::vector<Deferred> notices;
    bool running = false;
    bool posted = false;
    int scopes = 0;
    bool watching = false;
};

TurnQueue queue;

void runWaiting();

void post()
{
    queue.posted = QMetaObject::invokeMethod(QCoreApplication::instance(), runWaiting, Qt::QueuedConnection);
}

void runWaiting()
{
    // Work asked for from here on waits for a turn of its own, as a call posted now would.
    std::vector<Deferred> due;
    due.swap(queue.waiting);
    queue.posted = false;
    const auto run = [](std::vector<Deferred> &items) {
        for (Deferred &item : items) {
            if (!item.hasContext || item.context)
                item.work();
        }
    };
    // A run may nest, through an event loop that waits inside the work.
    const bool outer = queue.running;
    queue.running = true;
    run(due);
    queue.running = outer;
    std::vector<Deferred> notices;
    notices.swap(queue.notices);
    run(notices);
}

} // namespace

void atTurnEnd(QObject *context, std::function<void()> work)
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    queue.waiting.push_back({context, context != nullptr, std::move(work)});
    if (queue.posted || queue.scopes > 0)
        return;
    post();
}

void noticeAtTurnEnd(QObject *context, std::function<void()> work)
{
    if (queue.running) {
        queue.notices.push_back({context, context != nullptr, std::move(work)});
        return;
    }
    atTurnEnd(context, std::move(work));
}

TurnScope::TurnScope()
{
    ++queue.scopes;
    if (queue.watching)
        return;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        // An event loop that waits inside a scope (a callback waiting for something) gets the work the
        // scope holds back, as it would have got it posted.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] {
            if (queue.scopes > 0 && !queue.waiting.empty() && !queue.posted)
                post();
        });
        queue.watching = true;
    }
}

TurnScope::~TurnScope()
{
    if (--queue.scopes == 0 && !queue.waiting.empty())
        runWaiting();
}

} // namespace lakvora::time
