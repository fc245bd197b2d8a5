#include "cache/freshness.h"

namespace {

constexpr qint64 microsPerMinute = 60LL * 1000 * 1000;

qint64 elapsedMicros(const Moment &stamp, const Moment &now)
{
    return now.microsecondsSinceEpoch() - stamp.microsecondsSinceEpoch();
}

} // namespace

namespace Freshness {

bool withinWholeHours(const Moment &stamp, const Moment &now, qint64 hours)
{
    return elapsedMicros(stamp, now) / (60 * microsPerMinute) < hours;
}

bool atMostWholeMinutes(const Moment &stamp, const Moment &now, qint64 minutes)
{
    return elapsedMicros(stamp, now) / microsPerMinute <= minutes;
}

} // namespace Freshness
