#pragma once

#include "cache/records/user_data.h"
#include "models/shown_text.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The owner's card of the owner's details tab: the owner's cached user row
// (fetched and stored when missing or stale), read once when the tab opens.
class MatchOwnerCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ownerId READ ownerId WRITE setOwnerId NOTIFY ownerIdChanged)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString thumb READ thumb NOTIFY changed)

public:
    enum Status { Loading, Failed, Loaded };
    Q_ENUM(Status)

    using UserReader = std::function<QCoro::Task<UserData>(QString)>;

    explicit MatchOwnerCard(QObject *parent = nullptr);
    MatchOwnerCard(UserReader reader, QObject *parent);

    QString ownerId() const { return m_ownerId; }
    // Only the first id reads; the card follows the tab, not the match.
    void setOwnerId(const QString &id);
    Status status() const { return m_status; }
    QString name() const { return ShownText::cut(m_user.name); }
    QString username() const { return ShownText::cut(m_user.username); }
    QString thumb() const { return m_user.thumb; }

signals:
    void ownerIdChanged();
    void changed();

private:
    QCoro::Task<> read(QString id);

    UserReader m_reader;
    QString m_ownerId;
    Status m_status = Loading;
    UserData m_user;
};
