#pragma once

#include <QObject>
#include <coroutine>

// Wakes a download coroutine when its reply has news (headers, data or its
// end). Notices arrive queued, so the coroutine never resumes inside the
// reply's own signal emission; a notice with nobody waiting is kept, so
// none is lost between two waits.
class DownloadActivity : public QObject {
    Q_OBJECT

public:
    struct Awaiter {
        DownloadActivity *activity;
        bool await_ready() const noexcept { return activity->m_pending; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { activity->m_waiter = waiter; }
        void await_resume() const noexcept { activity->m_pending = false; }
    };

    // co_await next(): returns once a notice has arrived since the last wait.
    Awaiter next() { return Awaiter{this}; }

public slots:
    void notify();

private:
    std::coroutine_handle<> m_waiter;
    bool m_pending = false;
};
