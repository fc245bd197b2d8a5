#pragma once

#include "core/clock.h"
#include "core/event_transformer.h"
#include "core/handler_run.h"
#include "core/state_holder_link.h"
#include "core/state_holder_observer.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

// The part of every state holder that does not depend on its state type: the event
// queue, the handler registrations with their transformers, the running handlers,
// closing, the clock and the stateChanged signal. Holders derive from StateHolder<S>.
//
// Everything runs on the thread that owns the holder (the UI thread); there are no
// locks. Events sent with add() are handled on a later turn of the event loop, in the
// order they were sent; add() itself never runs a handler. A holder deleted from one
// of its own signals or handlers is deleted with deleteLater().
class StateHolderBase : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 throttleWindowMilliseconds = 100;

    ~StateHolderBase() override;

    // Cancels every running handler and every stream it follows and forgets the events
    // not yet handled; publications and events after that go nowhere. Closing twice is
    // harmless. A holder that keeps subscriptions of its own overrides this to end them
    // and then calls it.
    virtual void close();
    bool isClosed() const { return m_link->closed; }

    // Ends the work in hand without closing: forgets the events not yet handled,
    // cancels every running handler (waking the streams they follow) and finishes
    // once each of their coroutines has returned, so that nothing they started
    // writes afterwards. Events sent afterwards are handled as usual.
    QCoro::Task<> stopRunning();
    bool hasRunningHandlers() const;

    // The clock of the throttle windows and of nowMilliseconds(); the system clock
    // unless one is set.
    void setClock(std::shared_ptr<const Clock> clock);
    // The local clock in whole milliseconds since the Unix epoch, for `lastUpdate` stamps.
    qint64 nowMilliseconds() const { return m_clock->epochMilliseconds(); }

    // Replaces the process-wide observer and returns the previous one. Without an
    // observer, errors are written to the debug output and nothing else is reported.
    static std::shared_ptr<StateHolderObserver> setObserver(std::shared_ptr<StateHolderObserver> observer);

signals:
    // A new state became current; every follower reads it from the holder.
    void stateChanged();
    // A handler's coroutine returned.
    void handlerEnded();
    // An event was dropped by its throttle's window or by a handler of its class
    // still running.
    void eventDropped();

protected:
    // Starts one run of a handler with a type-erased event (the handler copies it).
    using Invoker = std::function<QCoro::Task<>(const void *event, std::shared_ptr<HandlerRun> run)>;

    StateHolderBase(std::shared_ptr<StateHolderLink> link, QObject *parent);

    // One handler per event class; a second registration for the same class throws
    // StateError, as that is a mistake in the holder's own code.
    void registerHandler(const std::type_info &eventType, EventTransformer transformer, Invoker invoker);
    void enqueue(const std::type_info &eventType, std::shared_ptr<const void> event);
    // Closes the holder and cuts its link, so that running handlers never reach it
    // again; called from the destructor of the typed holder.
    void shutdown();

private:
    template <typename> friend class StateCell;

    struct Registration {
        EventTransformer transformer;
        Invoker invoker;
        QString eventName;
        QList<std::shared_ptr<HandlerRun>> running;
        // The monotonic time at which the current throttle window opened.
        std::optional<qint64> windowOpenedAt;
        // The latest event that throttleKeepingLatest holds back, and whether a timer
        // will look at it when the window closes.
        std::shared_ptr<const void> kept;
        bool keptReleaseArmed = false;
    };

    struct QueuedEvent {
        std::type_index type;
        std::shared_ptr<const void> event;
    };

    void notifyPublished();
    bool passesThrottle(Registration &registration);
    void keep(std::type_index type, Registration &registration, std::shared_ptr<const void> event);
    void armKeptRelease(std::type_index type, Registration &registration);
    void releaseKept(std::type_index type);
    void forgetQueuedEvents();
    void scheduleDispatch();
    void dispatchQueued();
    void dispatch(const QueuedEvent &queued);
    void start(std::type_index type, Registration &registration, const void *event);
    void runEnded(std::type_index type, const std::shared_ptr<HandlerRun> &run);
    QString holderName() const;

    static QCoro::Task<> supervise(QCoro::Task<> handler, std::shared_ptr<StateHolderLink> link,
                                   std::shared_ptr<HandlerRun> run, std::type_index type, QString holder,
                                   QString event);
    static void reportError(const QString &holder, const QString &event, std::exception_ptr error);

    std::shared_ptr<StateHolderLink> m_link;
    std::shared_ptr<const Clock> m_clock;
    std::unordered_map<std::type_index, Registration> m_registrations;
    QList<QueuedEvent> m_queue;
    bool m_dispatchScheduled = false;
};
