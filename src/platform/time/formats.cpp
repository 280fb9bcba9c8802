#include "formats.h"

#include <QTimeZone>

namespace lakvora::time {

namespace {

// The machine's zone, read once: converting through it looks up its rules in memory, where a conversion
// to local time has the C library look at the zone file again on every call.
QDateTime local(const QDateTime &moment)
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone.isValid() ? moment.toTimeZone(zone) : moment.toLocalTime();
}

} // namespace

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
