#pragma once

#include <QSet>
#include <chrono>

// How often and how patiently the HTTP transport tries again.
struct UpdateRetryPolicy {
    int maxAttempts = 3;
    std::chrono::milliseconds initialDelay{500};
    std::chrono::milliseconds maxDelay{5000};
    QSet<int> retryableStatusCodes{408, 429, 500, 502, 503, 504};

    // The wait after failed attempt `attempt` (1-based): the first delay
    // doubled attempt-1 times, never above the longest delay.
    std::chrono::milliseconds delayAfter(int attempt) const
    {
        auto delay = initialDelay;
        for (int i = 1; i < attempt && delay < maxDelay; ++i)
            delay *= 2;
        return std::min(delay, maxDelay);
    }
};
