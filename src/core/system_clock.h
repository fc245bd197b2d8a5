#pragma once

#include "core/clock.h"

#include <memory>

// The process's real clocks: the steady clock and the wall clock.
class SystemClock final : public Clock {
public:
    qint64 monotonicMilliseconds() const override;
    qint64 epochMilliseconds() const override;

    // One shared instance, for code that was given no clock of its own.
    static std::shared_ptr<const Clock> shared();
};
