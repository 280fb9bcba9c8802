#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace lakvora::time {

// Runs `work` once the current turn of the Qt thread's event loop is over, and skips it if `context` is
// gone by then: on a later turn, after what is already posted, or, inside a TurnScope, when the scope
// closes. All the work asked for before then rides on one posted event (or none), in the order it was
// asked for: a posted event wakes the loop with a system call, and the games' change signals and the
// embedded store's answers are asked for thousands of times a second when time is virtual.
void atTurnEnd(QObject *context, std::function<void()> work);

// The same for a notice of what work changed: asked for while turn-end work runs (an answer of the embedded
// store, say), it runs once that work is over, in the same turn, rather than on a turn of its own. So the
// frame that follows an answer already shows it.
void noticeAtTurnEnd(QObject *context, std::function<void()> work);

// A turn that its caller drives, such as a timer's callback: work asked for inside it runs when the
// outermost scope closes, after the callback and without a posted event. A round clock ticks every second.
class TurnScope {
public:
    TurnScope();
    ~TurnScope();
    TurnScope(const TurnScope &) = delete;
    TurnScope &operator=(const TurnScope &) = delete;
};

} // namespace lakvora::time
