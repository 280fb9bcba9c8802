#include "tasks.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTasks, "lakvora.tasks")

namespace lakvora::sys {

namespace {

QCoro::Task<void> watched(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCCritical(lcTasks).noquote() << what << "failed unexpectedly:" << error.what();
    } catch (...) {
        qCCritical(lcTasks).noquote() << what << "failed unexpectedly with an error of unknown type";
    }
}

} // namespace

void detach(QCoro::Task<void> task, const QString &what)
{
    // The watcher runs on by itself; its frame goes when it ends.
    watched(std::move(task), what);
}

} // namespace lakvora::sys
