/*
 * Loads the owner and joined players of a match in one request and splits the answer into an owner
 * card and a player list. The setters do not load directly: they queue one load for the next turn
 * of the event loop, which reads the values set by then. A generation number lets the newest load
 * alone change the results.
 */
#include "ui/matches/dialog/match_guest_info.h"

#include "api/user_service.h"
#include "models/shown_text.h"

#include <QPointer>
#include <QTimer>

QCoro::Task<QList<SimpleUser>> MatchGuestInfo::usersOnService(QStringList ids)
{
    const UserService service;
    co_return co_await service.getUsersInfoByIds(ids);
}

MatchGuestInfo::MatchGuestInfo(QObject *parent)
    : MatchGuestInfo(usersOnService, parent)
{
}

MatchGuestInfo::MatchGuestInfo(UsersLoader loader, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
{
}

void MatchGuestInfo::setOwnerId(const QString &id)
{
    if (id == m_ownerId)
        return;
    m_ownerId = id;
    emit matchChanged();
    scheduleLoad();
}

void MatchGuestInfo::setJoinedIds(const QStringList &ids)
{
    if (ids == m_joinedIds)
        return;
    // The lists are compared in order, so the same ids in another order count as a change and load
    // again.
    m_joinedIds = ids;
    emit matchChanged();
    scheduleLoad();
}

void MatchGuestInfo::setDelivery(int delivery)
{
    if (delivery == m_delivery)
        return;
    m_delivery = delivery;
    emit matchChanged();
    scheduleLoad();
}

QStringList MatchGuestInfo::requestIds(const QString &owner, const QStringList &joined)
{
    // Owner "a" with joined "b", "a", "b" gives "a", "b", so a repeated id is requested once.
    QStringList ids{owner};
    for (const QString &id : joined) {
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

QVariantMap MatchGuestInfo::toMap(const SimpleUser &user)
{
    return {{QStringLiteral("id"), user.id},
            {QStringLiteral("name"), ShownText::cut(user.name)},
            {QStringLiteral("username"), ShownText::cut(user.username)},
            {QStringLiteral("thumb"), user.thumb}};
}

// The owner, the joined ids and the count of one delivery load once.
void MatchGuestInfo::scheduleLoad()
{
    if (m_loadQueued)
        return;
    m_loadQueued = true;
    // A zero timer fires after the running code returns, so setting owner, ids and delivery in a
    // row causes one load instead of three.
    QTimer::singleShot(0, this, [this] {
        // Cleared before anything else, so a change made by a handler of the signal below can
        // queue a further load.
        m_loadQueued = false;
        // Without an owner nothing is requested, and loading keeps its value, which is true from
        // the start.
        if (m_ownerId.isEmpty())
            return;
        m_loading = true;
        emit loaded();
        QCoro::connect(load(m_ownerId, m_joinedIds, ++m_generation), this, [] {});
    });
}

QCoro::Task<> MatchGuestInfo::load(QString owner, QStringList joined, quint64 generation)
{
    QPointer<MatchGuestInfo> self(this);
    QList<SimpleUser> users;
    try {
        users = co_await m_loader(requestIds(owner, joined));
    } catch (...) {
        // An outdated load must not end the busy state, because a newer one is still responsible
        // for it. On failure the earlier owner and players stay.
        if (self && generation == m_generation) {
            m_loading = false;
            emit loaded();
        }
        co_return;
    }
    if (!self || generation != m_generation)
        co_return;
    // Cleared only once the new answer is accepted, so the old cards stay visible during a reload.
    m_owner.clear();
    m_players.clear();
    for (const SimpleUser &user : users) {
        // Testing the owner first keeps them out of the players even when the joined ids contain
        // them. Players follow the order of the answer, and users matching neither are skipped.
        if (user.id == owner)
            m_owner = toMap(user);
        else if (joined.contains(user.id))
            m_players << toMap(user);
    }
    m_loading = false;
    emit loaded();
}
