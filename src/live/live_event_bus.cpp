/*
 * Delivers items through the event loop: publish picks the receivers at once, and a queued call
 * later emits to the whole-bus signal first and then to the receivers still alive.
 */
#include "live/live_event_bus.h"

void LiveEventBus::publish(const QString &event, const QVariant &data)
{
    // The callers of on own their subscriptions, so a dropped one stays here as a null pointer
    // until the next publish.
    m_subscriptions.removeAll(nullptr);
    QList<QPointer<LiveEventSubscription>> receivers;
    for (const auto &subscription : std::as_const(m_subscriptions)) {
        if (subscription->eventName() == event)
            receivers.append(subscription);
    }
    QMetaObject::invokeMethod(
        this,
        [this, receivers, event, data] {
            emit published(event, data);
            for (const auto &receiver : receivers) {
                // A receiver can be destroyed between publishing and delivery, even by an earlier
                // receiver's slot.
                if (receiver)
                    emit receiver->received(data);
            }
        },
        Qt::QueuedConnection);
}

std::unique_ptr<LiveEventSubscription> LiveEventBus::on(const QString &eventName)
{
    auto subscription = std::make_unique<LiveEventSubscription>(eventName);
    m_subscriptions.append(subscription.get());
    return subscription;
}
