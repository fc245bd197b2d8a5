#pragma once

#include "core/state_cell.h"
#include "core/state_holder_base.h"
#include "core/state_publisher.h"

#include <concepts>
#include <memory>
#include <type_traits>

// The base of every state holder: one current state of the value type S (never
// absent; it starts as the initial state given to the constructor), events of the
// classes derived from Event (any class when Event is void) and one handler per event
// class.
//
// An event-driven holder registers its handlers in its constructor:
//
//     on(&MatchesBloc::loadMatches, EventTransformer::throttleDroppable);
//
// where a handler is a member coroutine taking its event and a publisher by value:
//
//     QCoro::Task<> MatchesBloc::loadMatches(LoadMatches event, Publisher publisher);
//
// A method-driven holder calls publish() from its methods instead. S needs operator==
// over its comparison fields: a published state equal to the current one goes out only
// as the holder's very first publication. That rule is also why an initial state needs
// no class or flag of its own: before the first publication every state goes out, and
// afterwards the initial state is no longer current.
template <typename S, typename Event = void> class StateHolder : public StateHolderBase {
public:
    using State = S;
    using Publisher = StatePublisher<S>;

    ~StateHolder() override { shutdown(); }

    const S &state() const { return m_cell->state(); }

    // Queues the event for its handler; never waits and never runs the handler itself.
    template <typename E>
    requires(std::is_void_v<Event> || std::derived_from<E, Event>) void add(E event)
    {
        enqueue(typeid(E), std::make_shared<const E>(std::move(event)));
    }

protected:
    explicit StateHolder(S initial, QObject *parent = nullptr)
        : StateHolder(std::make_shared<StateCell<S>>(std::move(initial)), parent)
    {
    }

    template <typename E, typename H>
    requires(
        std::derived_from<H, StateHolder> &&
        (std::is_void_v<Event> ||
         std::derived_from<E, Event>)) void on(QCoro::Task<> (H::*handler)(E, Publisher),
                                               EventTransformer transformer = EventTransformer::concurrent)
    {
        H *self = static_cast<H *>(this);
        registerHandler(typeid(E), transformer,
                        [self, handler, cell = m_cell](const void *event, std::shared_ptr<HandlerRun> run) {
                            return (self->*handler)(*static_cast<const E *>(event),
                                                    Publisher(cell, std::move(run)));
                        });
    }

    // Publication for method-driven holders and for a holder's own plain code; the
    // same rule as a handler's publisher, without a run that could end.
    void publish(S state) { m_cell->publish(std::move(state)); }

private:
    StateHolder(std::shared_ptr<StateCell<S>> cell, QObject *parent)
        : StateHolderBase(cell, parent)
        , m_cell(std::move(cell))
    {
    }

    std::shared_ptr<StateCell<S>> m_cell;
};
