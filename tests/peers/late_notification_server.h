#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A freedesktop notification server that holds every Notify call unanswered
// until the test releases it, as a loaded desktop does: it serves on a bus
// connection of its own, so its calls cross the real bus. Its log reads
// "Notify <summary> <replaces_id>" and "Close <id>"; the ids it gives count
// from 1, and a replacement keeps the id it replaces.
class LateNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    LateNotificationServer();
    ~LateNotificationServer() override;

    // Takes the service's name; false when another server holds it.
    bool start();
    qsizetype heldCount() const { return m_held.size(); }
    // Answers the oldest held Notify call.
    void releaseOne();
    QStringList log() const { return m_log; }

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);

private:
    struct Held {
        QDBusMessage call;
        uint id = 0;
    };

    QDBusConnection m_bus;
    QList<Held> m_held;
    QStringList m_log;
    uint m_lastId = 0;
};
