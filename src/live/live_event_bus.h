#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

// One subscriber's view of the bus: the data of the items of one event name.
class LiveEventSubscription : public QObject {
    Q_OBJECT

public:
    explicit LiveEventSubscription(QString eventName)
        : m_eventName(std::move(eventName))
    {
    }
    const QString &eventName() const { return m_eventName; }

signals:
    // `data` is a QVariantMap, or an invalid QVariant for an item without data.
    void received(const QVariant &data);

private:
    QString m_eventName;
};

// The in-process broadcast bus of the live event channel. Items reach the
// subscribers that exist when an item is published, in publication order,
// after the publishing code has returned; nothing is kept for later
// subscribers.
class LiveEventBus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void publish(const QString &event, const QVariant &data = {});
    // A new filtered view; dropping it ends the subscription.
    std::unique_ptr<LiveEventSubscription> on(const QString &eventName);

signals:
    // Every item, for subscribers that follow the whole bus.
    void published(const QString &event, const QVariant &data);

private:
    QList<QPointer<LiveEventSubscription>> m_subscriptions;
};
