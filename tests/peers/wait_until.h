#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

// The tests' one wait for a condition: runs the event loop until `done` holds
// (checked every 5 ms) or the time is up, and says whether it holds. A running
// loop, unlike QTest::qWaitFor, also serves the keyring's D-Bus replies and
// the cache's. For a task, see task_wait.h.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(5);
    if (!done())
        loop.exec();
    return done();
}
