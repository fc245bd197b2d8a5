#pragma once

#include "cache/sql/database_reply.h"

#include <QObject>
#include <coroutine>
#include <memory>
#include <optional>

// One request's way back from the database worker to the coroutine that
// waits for it on the requester's thread: one queued call, with the reply, or
// with none when the worker dropped the request unanswered because it ended
// first. Awaiting it gives that reply or none.
class WorkerAnswer {
    struct State {
        // Receives the queued call on the requester's thread.
        QObject context;
        std::optional<DatabaseReply> reply;
        bool arrived = false;
        std::coroutine_handle<> waiter;
    };

public:
    // The worker's end of the answer; dropped unsent, it answers none.
    class Sender {
    public:
        explicit Sender(std::shared_ptr<State> state);
        ~Sender();
        Sender(const Sender &) = delete;
        Sender &operator=(const Sender &) = delete;

        void send(DatabaseReply reply);

    private:
        void deliver(std::optional<DatabaseReply> reply);

        std::shared_ptr<State> m_state;
        bool m_sent = false;
    };

    // Made on the thread that waits.
    WorkerAnswer();

    std::shared_ptr<Sender> sender() const;

    bool await_ready() const noexcept { return m_state->arrived; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    std::optional<DatabaseReply> await_resume() { return std::move(m_state->reply); }

private:
    std::shared_ptr<State> m_state;
};
