#pragma once

#include "core/logger.h"
#include "models/enumerations.h"
#include "ui/components/view_log.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The face of one connection button: the shown user (a SimpleUser map) with
// the connection status between that user and the signed-in user, and the one
// action that fits it. The status is this object's own copy of the record's
// field; only `apply` of a live connection event changes it, never a command.
class ConnectionFace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "_id", "name", "username", "thumb", "connection" (the status's position).
    Q_PROPERTY(QVariantMap user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString userId READ userId NOTIFY userChanged)
    Q_PROPERTY(QString name READ name NOTIFY userChanged)
    Q_PROPERTY(QString username READ username NOTIFY userChanged)
    Q_PROPERTY(QString thumb READ thumb NOTIFY userChanged)
    Q_PROPERTY(int status READ statusPosition NOTIFY statusChanged)

public:
    // The four bus events a following button listens to.
    static const QStringList followedEvents;

    explicit ConnectionFace(QObject *parent = nullptr);

    // The status an event sets for the shown user; none when it names neither
    // party as that user. Throws when the payload is not the event's record.
    static std::optional<ConnectionStatus> statusAfter(const QString &event, const QVariant &payload,
                                                       const QString &shownUserId);

    const QVariantMap &user() const { return m_user; }
    void setUser(const QVariantMap &user);
    QString userId() const;
    QString name() const;
    QString username() const;
    QString thumb() const;
    ConnectionStatus status() const { return m_status; }
    int statusPosition() const { return static_cast<int>(m_status); }
    const Logger &logger() const { return m_logger; }

    // Applies one item of a followed event; an unreadable payload changes nothing.
    Q_INVOKABLE void apply(const QString &event, const QVariant &payload);

    Q_INVOKABLE void requestConnection() const;
    Q_INVOKABLE void cancelRequest() const;
    Q_INVOKABLE void acceptRequest() const;
    Q_INVOKABLE void rejectRequest() const;
    // Opens the direct chat with the shown user.
    Q_INVOKABLE void openChat() const;

signals:
    void userChanged();
    void statusChanged();

private:
    void setStatus(ConnectionStatus status);

    QVariantMap m_user;
    ConnectionStatus m_status = ConnectionStatus::none;
    Logger m_logger{uiLog(), QStringLiteral("ConnectionButton")};
};
