#pragma once

#include "core/logger.h"
#include "core/state_holder_base.h"

#include <QStringList>
#include <memory>

// Records the errors that escape any holder's handler while it lives, as the
// application's uncaught-error handling would receive them.
class EscapedErrors {
public:
    EscapedErrors()
        : m_observer(std::make_shared<Observer>())
        , m_previous(StateHolderBase::setObserver(m_observer))
    {
    }
    ~EscapedErrors() { StateHolderBase::setObserver(m_previous); }
    EscapedErrors(const EscapedErrors &) = delete;
    EscapedErrors &operator=(const EscapedErrors &) = delete;

    // "Holder Event: error text", in order.
    const QStringList &lines() const { return m_observer->lines; }

private:
    struct Observer : StateHolderObserver {
        QStringList lines;
        void onError(const QString &holder, const QString &event, std::exception_ptr error) override
        {
            lines << holder + QLatin1Char(' ') + event + QStringLiteral(": ") + describeError(error);
        }
    };

    std::shared_ptr<Observer> m_observer;
    std::shared_ptr<StateHolderObserver> m_previous;
};
