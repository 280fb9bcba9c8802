#pragma once

#include <QDateTime>
#include <QString>

namespace lakvora::time {

// The moment in the machine's zone as it stands now, with that zone's offset.
QDateTime local(const QDateTime &moment);
// "yyyy-MM-dd" of the local date: the id of a day document.
QString dayId(const QDateTime &moment);
// "hh:mm" on the 12-hour clock, hour 01 to 12, no AM/PM marker (Qt's "hh" is 24-hour without one).
QString clock12(const QDateTime &moment);

} // namespace lakvora::time
