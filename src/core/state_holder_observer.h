#pragma once

#include <QString>

#include <exception>

// The process-wide watcher of every state holder, installed with
// StateHolderBase::setObserver. Holders are named by their class name, events by their
// type name. Start-up routes onError to the application's uncaught-error handling.
class StateHolderObserver {
public:
    virtual ~StateHolderObserver() = default;
    // An event was sent to a holder (before any transformer decided on it).
    virtual void onEvent(const QString &holder, const QString &event)
    {
        Q_UNUSED(holder)
        Q_UNUSED(event)
    }
    // A holder published a new current state.
    virtual void onChange(const QString &holder) { Q_UNUSED(holder) }
    // An error escaped a handler, or an event came for which no handler is registered.
    // The holder keeps its last published state and goes on accepting events.
    virtual void onError(const QString &holder, const QString &event, std::exception_ptr error) = 0;
};
