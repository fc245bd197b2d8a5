#pragma once

#include <functional>
#include <utility>

// One run of an event handler, shared by the holder, the run's emitter and whatever
// the run is following. A run is active from its start until its handler ends or the
// run is cancelled; only an active run may publish. Cancelling cannot stop a
// coroutine that waits for something else: it makes its later publications go nowhere
// and wakes the stream follower it waits on, if any.
class HandlerRun {
public:
    bool isActive() const { return m_active; }

    void cancel()
    {
        if (!m_active) {
            return;
        }
        m_active = false;
        if (auto onCancel = std::exchange(m_onCancel, {})) {
            onCancel();
        }
    }

    // The handler's coroutine has completed.
    void end()
    {
        m_active = false;
        m_onCancel = {};
    }

    // At most one waiter at a time: a coroutine awaits one thing at a time.
    void setCancelHandler(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }
    void clearCancelHandler() { m_onCancel = {}; }

private:
    bool m_active = true;
    std::function<void()> m_onCancel;
};
