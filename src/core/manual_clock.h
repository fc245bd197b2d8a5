#pragma once

#include "core/clock.h"

// A clock that moves only when told to, so that time-dependent behaviour can be
// driven step by step. Both readings move together.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 epochMilliseconds = 0)
        : m_epoch(epochMilliseconds)
    {
    }

    qint64 monotonicMilliseconds() const override { return m_monotonic; }
    qint64 epochMilliseconds() const override { return m_epoch; }

    // Moves both readings forward; a negative step is refused, as no monotonic clock goes back.
    void advance(qint64 milliseconds);
    // Moves both readings so that the monotonic one reads the given value.
    void advanceTo(qint64 monotonicMilliseconds);

private:
    qint64 m_monotonic = 0;
    qint64 m_epoch;
};
