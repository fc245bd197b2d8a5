#pragma once

#include "core/handler_run.h"
#include "core/state_cell.h"
#include "core/stream.h"
#include "core/stream_follower.h"

#include <concepts>
#include <memory>

// What a running handler publishes through. It stays valid after the handler's
// holder closed or was deleted; from then on, and once its run ended or was
// cancelled, every publication goes nowhere. After a co_await, a handler that
// touches its holder's members first checks isDone(): the holder may be gone.
template <typename S> class StatePublisher {
public:
    StatePublisher(std::shared_ptr<StateCell<S>> cell, std::shared_ptr<HandlerRun> run)
        : m_cell(std::move(cell))
        , m_run(std::move(run))
    {
    }

    // Makes the state current and tells the holder's followers, unless it is dropped
    // (see isDone()) or equals the current state after the holder's first publication.
    void publish(S state) const
    {
        if (!isDone()) {
            m_cell->publish(std::move(state));
        }
    }

    // The run ended or was cancelled, or the holder is closed or gone.
    bool isDone() const { return !m_run->isActive() || m_cell->closed || !m_cell->holder; }

    // The holder's current state, also readable once the holder is gone.
    const S &state() const { return m_cell->state(); }

    // co_await the result to follow the stream; see StreamFollower. onData and onError
    // take the value (or error) and return the state to publish, usually a copy of
    // state() with some fields changed.
    template <typename Source, typename OnData>
    requires std::derived_from<Source, Stream<typename Source::value_type>>
        StreamFollower<S, typename Source::value_type> forEach(std::shared_ptr<Source> stream, OnData onData)
    const { return {m_cell, m_run, std::move(stream), std::move(onData), {}}; }

    template <typename Source, typename OnData, typename OnError>
    requires std::derived_from<Source, Stream<typename Source::value_type>>
        StreamFollower<S, typename Source::value_type> forEach(std::shared_ptr<Source> stream, OnData onData,
                                                               OnError onError)
    const { return {m_cell, m_run, std::move(stream), std::move(onData), std::move(onError)}; }

private:
    std::shared_ptr<StateCell<S>> m_cell;
    std::shared_ptr<HandlerRun> m_run;
};
