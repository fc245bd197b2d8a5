/*
 * Moves two readings by the same step; advanceTo() derives that step from the monotonic reading,
 * so an earlier target throws and changes nothing.
 */
#include "core/manual_clock.h"

#include "core/failures.h"

void ManualClock::advance(qint64 milliseconds)
{
    if (milliseconds < 0) {
        throw ArgumentError(QStringLiteral("a clock cannot move back by %1 ms").arg(-milliseconds));
    }
    m_monotonic += milliseconds;
    m_epoch += milliseconds;
}

void ManualClock::advanceTo(qint64 monotonicMilliseconds)
{
    advance(monotonicMilliseconds - m_monotonic);
}
