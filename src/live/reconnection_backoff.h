#pragma once

#include <chrono>
#include <functional>

// The delays between reconnection attempts: the base delay doubles with each
// attempt, is spread at random by the randomisation factor and never exceeds
// the maximum. Attempt n (from 0) waits base * 2^n, moved by up to
// factor * base * 2^n either way, then capped at the maximum.
class ReconnectionBackoff {
public:
    // Returns a number in [0, 1).
    using RandomSource = std::function<double()>;

    ReconnectionBackoff(std::chrono::milliseconds base, std::chrono::milliseconds maximum,
                        double randomizationFactor, RandomSource random = {});

    // The delay before the next attempt; counts the attempt.
    std::chrono::milliseconds nextDelay();
    int attempts() const { return m_attempts; }
    void reset() { m_attempts = 0; }

private:
    std::chrono::milliseconds m_base;
    std::chrono::milliseconds m_maximum;
    double m_factor;
    RandomSource m_random;
    int m_attempts = 0;
};
