#include "live/reconnection_backoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

ReconnectionBackoff::ReconnectionBackoff(std::chrono::milliseconds base, std::chrono::milliseconds maximum,
                                         double randomizationFactor, RandomSource random)
    : m_base(base)
    , m_maximum(maximum)
    , m_factor(std::clamp(randomizationFactor, 0.0, 1.0))
    , m_random(random ? std::move(random) : [] { return QRandomGenerator::global()->generateDouble(); })
{
}

std::chrono::milliseconds ReconnectionBackoff::nextDelay()
{
    // Past the cap the doubling changes nothing; stopping the exponent keeps
    // the arithmetic finite however long the outage lasts.
    const int exponent = std::min(m_attempts, 62);
    ++m_attempts;
    double delay = double(m_base.count()) * std::pow(2.0, exponent);
    if (m_factor > 0) {
        const double random = m_random();
        const double deviation = std::floor(random * m_factor * delay);
        // One draw decides both the size and, through its first decimal, the
        // direction of the deviation.
        const bool shorter = (int(std::floor(random * 10)) & 1) == 0;
        delay = shorter ? delay - deviation : delay + deviation;
    }
    delay = std::min(delay, double(m_maximum.count()));
    return std::chrono::milliseconds(qint64(std::max(delay, 0.0)));
}
