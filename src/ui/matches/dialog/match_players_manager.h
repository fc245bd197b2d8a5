#pragma once

#include "models/match_requests.h"
#include "models/user.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>

// The owner's players tab of one match: the joined players and the blocked
// users with their profiles, reloaded whenever the match's joined or blocked
// ids change by value. Blocking and unblocking change the lists at once; the
// success toast shows only once the service's answer is stored, and a failure
// puts the lists back from the match held and shows the error toast.
class MatchPlayersManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY matchChanged)
    Q_PROPERTY(QStringList joinedIds READ joinedIds WRITE setJoinedIds NOTIFY matchChanged)
    Q_PROPERTY(QStringList blockedIds READ blockedIds WRITE setBlockedIds NOTIFY matchChanged)
    // The signed-in user, never listed among the joined players.
    Q_PROPERTY(QString ownUserId READ ownUserId WRITE setOwnUserId NOTIFY listsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listsChanged)
    // Maps "id", "name", "username", "thumb", in the order of the service's answer.
    Q_PROPERTY(QVariantList joinedPlayers READ joinedPlayers NOTIFY listsChanged)
    Q_PROPERTY(QVariantList blockedUsers READ blockedUsers NOTIFY listsChanged)

public:
    using UsersLoader = std::function<QCoro::Task<QList<SimpleUser>>(QStringList)>;
    // Sends the block (true) or unblock (false) and stores the answered match.
    using BlockChange = std::function<QCoro::Task<>(bool, BlockMatchUserDto)>;
    // The toasts: a success text key, or the failure.
    using SuccessToast = std::function<void(const QString &)>;
    using ErrorToast = std::function<void(const std::exception_ptr &)>;

    explicit MatchPlayersManager(QObject *parent = nullptr);
    MatchPlayersManager(UsersLoader loader, BlockChange change, SuccessToast success, ErrorToast error,
                        QObject *parent);

    QString matchId() const { return m_matchId; }
    void setMatchId(const QString &id);
    QStringList joinedIds() const { return m_joinedIds; }
    void setJoinedIds(const QStringList &ids);
    QStringList blockedIds() const { return m_blockedIds; }
    void setBlockedIds(const QStringList &ids);
    QString ownUserId() const { return m_ownUserId; }
    void setOwnUserId(const QString &id);
    bool loading() const { return m_loading; }
    QVariantList joinedPlayers() const;
    QVariantList blockedUsers() const;

    // Both run after the owner confirmed; blocking oneself does nothing.
    Q_INVOKABLE void block(const QString &userId);
    Q_INVOKABLE void unblock(const QString &userId);
    // Rebuilds both lists from the held match's ids.
    Q_INVOKABLE void reload();

signals:
    void matchChanged();
    void listsChanged();

private:
    void scheduleReload();
    QCoro::Task<> loadUsers(QStringList joined, QStringList blocked, quint64 generation);
    QCoro::Task<> change(bool block, SimpleUser user);
    static QVariantList toMaps(const QList<SimpleUser> &users, const QString &leaveOut = {});

    UsersLoader m_loader;
    BlockChange m_change;
    SuccessToast m_success;
    ErrorToast m_error;
    QString m_matchId;
    QStringList m_joinedIds;
    QStringList m_blockedIds;
    QString m_ownUserId;
    bool m_loading = true;
    bool m_reloadQueued = false;
    // Counts the loads: an answer for an older load is dropped.
    quint64 m_generation = 0;
    QList<SimpleUser> m_joined;
    QList<SimpleUser> m_blocked;
};
