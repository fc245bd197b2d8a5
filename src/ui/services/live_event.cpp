/*
 * Swaps the bus subscription when the name changes and relays what it receives as this object's
 * own signal.
 */
#include "ui/services/live_event.h"

#include "live/live_event_bus.h"
#include "live/sockets_service.h"
#include "shell/background_service.h"

LiveEvent::LiveEvent(QObject *parent)
    : QObject(parent)
{
}

// Defined here because the unique_ptr needs the complete LiveEventSubscription to delete it.
LiveEvent::~LiveEvent() = default;

void LiveEvent::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    m_subscription.reset();
    if (!m_name.isEmpty()) {
        m_subscription = backgroundService().on(m_name);
        connect(m_subscription.get(), &LiveEventSubscription::received, this, &LiveEvent::received);
    }
    emit nameChanged();
}
