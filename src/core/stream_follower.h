#pragma once

#include "core/handler_run.h"
#include "core/state_cell.h"
#include "core/stream.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>

#include <coroutine>
#include <functional>
#include <memory>

// The awaitable behind StatePublisher::forEach: while a handler awaits it, every value
// of the stream publishes the state that onData computes from it, and every error
// publishes what onError computes (without onError, the error ends the following and
// is rethrown from the co_await). The co_await completes when the stream closes,
// when the run is cancelled (a restartable replacement, the holder closing or going
// away) or when onData or onError throws, whose error is then rethrown. The follower
// keeps the stream alive while it follows and drops it when the co_await completes
// (the follower is a temporary of the co_await expression).
// The awaiting coroutine is resumed on a later turn of the event loop, never from
// inside the stream's own signal.
template <typename S, typename T> class StreamFollower {
public:
    using OnData = std::function<S(const T &value)>;
    using OnError = std::function<S(std::exception_ptr error)>;

    StreamFollower(std::shared_ptr<StateCell<S>> cell, std::shared_ptr<HandlerRun> run,
                   std::shared_ptr<Stream<T>> stream, OnData onData, OnError onError)
        : m_cell(std::move(cell))
        , m_run(std::move(run))
        , m_stream(std::move(stream))
        , m_onData(std::move(onData))
        , m_onError(std::move(onError))
    {
    }

    // The coroutine machinery may move it into the frame before it suspends; once
    // suspended it is connected through its address and never moves again.
    StreamFollower(StreamFollower &&) = default;
    StreamFollower(const StreamFollower &) = delete;
    StreamFollower &operator=(const StreamFollower &) = delete;
    StreamFollower &operator=(StreamFollower &&) = delete;

    bool await_ready() const noexcept
    {
        return !m_run->isActive() || m_cell->closed || !m_cell->holder || !m_stream || m_stream->isClosed();
    }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_awaiting = awaiting;
        Stream<T> *stream = m_stream.get();
        m_connections = {
            QObject::connect(stream, &StreamSignals::valueAdded, [this] { deliver(); }),
            QObject::connect(stream, &StreamSignals::errorAdded,
                             [this](std::exception_ptr error) { fail(std::move(error)); }),
            QObject::connect(stream, &StreamSignals::closed, [this] { stop(); }),
        };
        m_run->setCancelHandler([this] { stop(); });
    }

    void await_resume()
    {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
    }

private:
    // Cancelling disconnects at once, so deliver() and fail() only run for an active run.
    void deliver()
    {
        try {
            m_cell->publish(m_onData(*m_stream->lastValue()));
        } catch (...) {
            m_error = std::current_exception();
            stop();
        }
    }

    void fail(std::exception_ptr error)
    {
        if (!m_onError) {
            m_error = std::move(error);
            stop();
            return;
        }
        try {
            m_cell->publish(m_onError(std::move(error)));
        } catch (...) {
            m_error = std::current_exception();
            stop();
        }
    }

    void stop()
    {
        if (m_stopped) {
            return;
        }
        m_stopped = true;
        for (const auto &connection : std::as_const(m_connections)) {
            QObject::disconnect(connection);
        }
        m_run->clearCancelHandler();
        // Resuming lets the coroutine drop the stream, so the call is not the stream's own.
        // Without an application nothing runs any more, and the coroutine stays suspended.
        if (auto *application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application, [awaiting = m_awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<StateCell<S>> m_cell;
    std::shared_ptr<HandlerRun> m_run;
    std::shared_ptr<Stream<T>> m_stream;
    OnData m_onData;
    OnError m_onError;
    std::coroutine_handle<> m_awaiting;
    QList<QMetaObject::Connection> m_connections;
    std::exception_ptr m_error;
    bool m_stopped = false;
};
