#include "formats.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

namespace lakvora::time {

namespace {

// The C library reads the zone (TZ, else /etc/localtime) again only when tzset() is called; a conversion
// through localtime_r() uses what was read last and costs no system call. tzset() looks at the zone file
// on every call, so it runs at once when TZ changed, else at most once a minute: a kiosk whose zone is
// changed while it runs follows within a minute, without a restart.
void followZone()
{
    static std::mutex mutex;
    static bool read = false;
    static std::optional<std::string> readTz;
    static std::chrono::steady_clock::time_point readAt;
    const std::lock_guard lock(mutex);
    const char *tz = std::getenv("TZ");
    const std::optional<std::string> current = tz ? std::optional<std::string>(tz) : std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    if (read && current == readTz && now - readAt < std::chrono::minutes(1))
        return;
    tzset();
    read = true;
    readTz = current;
    readAt = now;
}

} // namespace

QDateTime local(const QDateTime &moment)
{
    followZone();
    const qint64 ms = moment.toMSecsSinceEpoch();
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const auto t = std::time_t(seconds);
    std::tm parts{};
    if (!localtime_r(&t, &parts))
        return moment.toUTC();
    const QDate date(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    const QTime time(parts.tm_hour, parts.tm_min, std::min(parts.tm_sec, 59), int(ms - seconds * 1000));
    return QDateTime(date, time, Qt::OffsetFromUTC, int(parts.tm_gmtoff));
}

QString dayId(const QDateTime &moment)
{
    return local(moment).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString clock12(const QDateTime &moment)
{
    const QTime t = local(moment).time();
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace lakvora::time
