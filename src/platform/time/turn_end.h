#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace lakvora::time {

// Runs `work` on a later turn of the Qt thread's event loop, after what is already posted, and skips it
// if `context` is gone by then. All the work asked for before that turn rides on one posted
// event, in the order it was asked for: a posted event wakes the loop with a system call, and the
// games' change signals and the embedded store's answers are asked for thousands of times a second
// when time is virtual.
void atTurnEnd(QObject *context, std::function<void()> work);

} // namespace lakvora::time
