#pragma once

#include "live/notification_image.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

// What one desktop notification shows and carries.
struct NotificationContent {
    enum class Urgency : uchar { low = 0, normal = 1, critical = 2 };

    QString title;
    QString body;
    Urgency urgency = Urgency::normal;
    std::optional<NotificationImage> image;
    // Empty except where a notification names an icon of its own.
    QString appIcon;
    // The label of the one default action; empty takes the client's default label.
    QString actionLabel;
    // Handed back when the notification is clicked; empty for none.
    QString payload;
};

// The client side of the freedesktop notification service on the session bus.
// Callers choose their own notification ids; the client remembers, per id, the
// service's id (so showing an id again replaces it on screen) and the payload
// (so a click can be answered), in a file only the user can read.
class DesktopNotificationClient : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotificationClient(QDBusConnection bus = QDBusConnection::sessionBus(),
                                       QObject *parent = nullptr);

    // Connects to the service's signals and reloads the record of shown
    // notifications. A second call has no effect.
    void initialize(const QString &defaultActionLabel, const QString &recordPath = defaultRecordPath());
    bool isInitialized() const { return m_initialized; }

    // Also learns whether bodies are drawn as markup: `show` then escapes the
    // summary and the body.
    QCoro::Task<QStringList> capabilities();
    QCoro::Task<> show(int id, NotificationContent content);
    // Closes the notification shown under `id`; an unknown id does nothing.
    QCoro::Task<> cancel(int id);
    // Closes every notification of this application still known to be on screen.
    QCoro::Task<> cancelAll();

    std::optional<uint> serviceIdOf(int id) const;
    static QString defaultRecordPath();

signals:
    // The default action of one of this application's notifications was invoked.
    void activated(const QString &payload);

private slots:
    void onActionInvoked(uint serviceId, const QString &action);
    void onNotificationClosed(uint serviceId, uint reason);

private:
    struct Shown {
        uint serviceId = 0;
        QString payload;
    };
    std::optional<int> idOfService(uint serviceId) const;
    QDBusMessage notifyMessage(int id, const NotificationContent &content, bool markup) const;
    QCoro::Task<bool> bodyIsMarkup();
    void loadRecord();
    void saveRecord() const;

    QDBusConnection m_bus;
    bool m_initialized = false;
    QString m_defaultActionLabel;
    QString m_recordPath;
    QHash<int, Shown> m_shown;
    // Whether the service draws markup in a body ("body-markup"); none until asked.
    std::optional<bool> m_bodyMarkup;
};
