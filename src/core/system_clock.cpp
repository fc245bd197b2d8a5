#include "core/system_clock.h"

#include <chrono>

qint64 SystemClock::monotonicMilliseconds() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 SystemClock::epochMilliseconds() const
{
    using namespace std::chrono;
    // floor: a moment before the epoch still rounds towards minus infinity.
    return floor<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::shared_ptr<const Clock> SystemClock::shared()
{
    static const auto clock = std::make_shared<const SystemClock>();
    return clock;
}
