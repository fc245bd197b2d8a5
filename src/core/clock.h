#pragma once

#include <QtGlobal>

// A source of time. Code that measures intervals reads the monotonic reading, which
// never jumps when the desktop's wall clock is changed; code that stamps values with
// the local time reads the epoch reading. Tests inject a ManualClock.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a clock that only moves forward; its origin has no meaning.
    virtual qint64 monotonicMilliseconds() const = 0;
    // Whole milliseconds since the Unix epoch on the local wall clock.
    virtual qint64 epochMilliseconds() const = 0;
};
