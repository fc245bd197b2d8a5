#pragma once

#include "models/user.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The read-only match view of a user who does not own the match: the owner's
// card and the joined players (the owner never among them), loaded in one
// request and loaded again at every delivery of the match, so that a player's
// new name shows although the ids stay the same.
class MatchGuestInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ownerId READ ownerId WRITE setOwnerId NOTIFY matchChanged)
    Q_PROPERTY(QStringList joinedIds READ joinedIds WRITE setJoinedIds NOTIFY matchChanged)
    // The room's count of deliveries of the match; each new one loads again.
    Q_PROPERTY(int delivery READ delivery WRITE setDelivery NOTIFY matchChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loaded)
    // "id", "name", "username", "thumb"; empty while the owner is not known.
    Q_PROPERTY(QVariantMap owner READ owner NOTIFY loaded)
    Q_PROPERTY(QVariantList players READ players NOTIFY loaded)

public:
    using UsersLoader = std::function<QCoro::Task<QList<SimpleUser>>(QStringList)>;
    // The users with these ids, as the service describes them.
    static QCoro::Task<QList<SimpleUser>> usersOnService(QStringList ids);

    explicit MatchGuestInfo(QObject *parent = nullptr);
    MatchGuestInfo(UsersLoader loader, QObject *parent);

    QString ownerId() const { return m_ownerId; }
    void setOwnerId(const QString &id);
    QStringList joinedIds() const { return m_joinedIds; }
    void setJoinedIds(const QStringList &ids);
    int delivery() const { return m_delivery; }
    void setDelivery(int delivery);
    bool loading() const { return m_loading; }
    QVariantMap owner() const { return m_owner; }
    QVariantList players() const { return m_players; }

    // The ids asked for: the owner, then the joined ids, each once.
    static QStringList requestIds(const QString &owner, const QStringList &joined);
    static QVariantMap toMap(const SimpleUser &user);

signals:
    void matchChanged();
    void loaded();

private:
    void scheduleLoad();
    QCoro::Task<> load(QString owner, QStringList joined, quint64 generation);

    UsersLoader m_loader;
    QString m_ownerId;
    QStringList m_joinedIds;
    int m_delivery = 0;
    bool m_loading = true;
    bool m_loadQueued = false;
    quint64 m_generation = 0;
    QVariantMap m_owner;
    QVariantList m_players;
};
