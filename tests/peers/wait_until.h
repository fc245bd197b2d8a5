#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

// The tests' one wait for a condition: runs the event loop until `done` holds
// (checked every 5 ms) or the time is up, and says whether it held. A state
// that holds for one frame counts: the loop goes on serving events between
// the check and its return, and a second look could miss it. A running loop,
// unlike QTest::qWaitFor, also serves the keyring's D-Bus replies and the
// cache's. For a task, see task_wait.h.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    bool held = done();
    if (held)
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!held && done()) {
            held = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(5);
    loop.exec();
    return held || done();
}
