#pragma once

// A program's standard output read as it comes, one JSON object a line.
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <chrono>

namespace lakvora::test {

struct JsonLines {
    QProcess &process;
    QByteArray pending = {};

    // The next line, waiting at most `limit` for it; an empty object when none came.
    QJsonObject next(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        QDeadlineTimer deadline(limit);
        while (!pending.contains('\n') && !deadline.hasExpired()) {
            process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
            pending += process.readAllStandardOutput();
        }
        const qsizetype end = pending.indexOf('\n');
        if (end < 0)
            return {};
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        return QJsonDocument::fromJson(line).object();
    }
};

} // namespace lakvora::test
