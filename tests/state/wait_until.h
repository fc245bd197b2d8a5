#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until the condition holds, checking it every few milliseconds;
// false when it still does not hold after the time-out. A real event loop runs
// meanwhile, as the keyring's D-Bus replies need one.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMilliseconds = 10000)
{
    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
