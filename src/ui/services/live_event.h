#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <memory>

class LiveEventSubscription;

// Follows one event of the live channel's bus while the item exists:
//
//     LiveEvent { name: "chat:message"; onReceived: (data) => ... }
class LiveEvent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    explicit LiveEvent(QObject *parent = nullptr);
    ~LiveEvent() override;

    const QString &name() const { return m_name; }
    void setName(const QString &name);

signals:
    void nameChanged();
    // `data` is the event's map, or undefined for an event without data.
    void received(const QVariant &data);

private:
    QString m_name;
    std::unique_ptr<LiveEventSubscription> m_subscription;
};
