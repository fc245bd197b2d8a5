/*
 * Carries one reply from the worker to the waiting coroutine through a queued call on an object in
 * their shared state.
 */
#include "cache/sql/worker_answer.h"

#include <QMetaObject>

WorkerAnswer::Sender::Sender(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

WorkerAnswer::Sender::~Sender()
{
    if (!m_sent)
        deliver(std::nullopt);
}

void WorkerAnswer::Sender::send(DatabaseReply reply)
{
    // Set so that the destructor does not queue a second, empty answer.
    m_sent = true;
    deliver(std::move(reply));
}

void WorkerAnswer::Sender::deliver(std::optional<DatabaseReply> reply)
{
    // The call keeps the state alive until it has run on the requester's thread.
    const std::shared_ptr<State> state = m_state;
    QMetaObject::invokeMethod(
        &state->context,
        [state, reply = std::move(reply)]() mutable {
            state->reply = std::move(reply);
            state->arrived = true;
            // Resuming reads the reply at once, so it is stored first. With no waiter yet, the
            // arrived flag lets a later await finish without suspending.
            if (const std::coroutine_handle<> waiter = std::exchange(state->waiter, {}))
                waiter.resume();
        },
        Qt::QueuedConnection);
}

WorkerAnswer::WorkerAnswer()
    : m_state(std::make_shared<State>())
{
}

std::shared_ptr<WorkerAnswer::Sender> WorkerAnswer::sender() const
{
    return std::make_shared<Sender>(m_state);
}
