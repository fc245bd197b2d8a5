#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QTimer>

#include <chrono>

// Waits for the next emission of `signal` on `object`, or at most `timeout`;
// true when the signal came. Made for signals that may fire several times in
// one pass of the event loop: qCoro(object, signal) queues one wake-up per
// emission and a second one would reach the awaiter after the coroutine has
// moved on. Here the wake-ups go to a timer that lives in this frame, and the
// timer takes its pending wake-ups with it when the wait ends.
template <typename Sender, typename Signal>
QCoro::Task<bool> nextEmission(Sender *object, Signal signal, std::chrono::milliseconds timeout)
{
    if (!object)
        co_return false;
    bool emitted = false;
    QTimer wake;
    wake.setSingleShot(true);
    QObject::connect(object, signal, &wake, [&wake, &emitted] {
        if (!emitted) {
            emitted = true;
            wake.start(0);
        }
    });
    // A sender deleted meanwhile ends the wait at once.
    QObject::connect(object, &QObject::destroyed, &wake, [&wake] { wake.start(0); });
    wake.start(timeout);
    co_await qCoro(&wake, &QTimer::timeout);
    co_return emitted;
}
