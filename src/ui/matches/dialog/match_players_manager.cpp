/*
 * Keeps the joined and blocked profile lists in step with the ids that QML sets. Id changes queue
 * a single reload, which asks for the union of both id lists and splits the answer again. block()
 * and unblock() edit the lists first and send the request afterwards; a failure reloads from the
 * ids, which those edits leave alone. A generation number drops overtaken loads, and a session
 * number drops what comes back after a logout.
 */
#include "ui/matches/dialog/match_players_manager.h"

#include "api/match_service.h"
#include "cache/records/match_converter.h"
#include "cache/repository_manager.h"
#include "i18n/translation_provider.h"
#include "models/shown_text.h"
#include "shell/session_lifetime.h"
#include "ui/components/handle_api_error_toast.h"
#include "ui/components/toasts.h"
#include "ui/matches/dialog/match_guest_info.h"

#include <QPointer>
#include <QTimer>

namespace {

// An exception from the request or from the cache write passes through to change(), which reloads
// the lists and shows the error toast.
QCoro::Task<> changeOnService(bool block, BlockMatchUserDto dto)
{
    const SessionLifetime &sessions = SessionLifetime::instance();
    const quint64 session = sessions.current();
    const MatchService service;
    // The request is named first: GCC 12 destroys a record that a
    // conditional's co_await leaves as a temporary twice.
    QCoro::Task<Match> request = block ? service.blockUserFromMatch(dto) : service.unblockUserFromMatch(dto);
    Match stored = co_await std::move(request);
    // After a logout the answer belongs to the user who left, not to the cache.
    if (!sessions.isCurrent(session))
        co_return;
    // Done for a block and an unblock alike: the user is out of the joined ids before the record
    // is built, whatever the answer listed.
    stored.joined.removeAll(dto.userId);
    const MatchCompanion record = matchToCompanion(stored);
    co_await RepositoryManager::instance().match.createOrUpdateMatch(record);
}

// Joins both lists in first-seen order without repeats: [a, b] and [b, c] give [a, b, c], so a
// user in both lists is requested once.
QStringList uniqueIds(const QStringList &first, const QStringList &second)
{
    QStringList ids;
    for (const QString &id : first + second) {
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

} // namespace

MatchPlayersManager::MatchPlayersManager(QObject *parent)
    : MatchPlayersManager(
          MatchGuestInfo::usersOnService, changeOnService,
          [](const QString &key) {
              Toasts::instance().show(Toasts::Success, TranslationProvider::instance().text(key), 0, false);
          },
          [](const std::exception_ptr &error) { handleApiErrorToast(error); }, parent)
{
}

MatchPlayersManager::MatchPlayersManager(UsersLoader loader, BlockChange change, SuccessToast success,
                                         ErrorToast error, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
    , m_change(std::move(change))
    , m_success(std::move(success))
    , m_error(std::move(error))
{
    // Queued even without ids: m_loading starts as true, and a load of no ids sends no request but
    // still turns it false.
    scheduleReload();
}

// No reload here, as the lists depend on the ids alone; change() reads the match id when a block
// or unblock is sent.
void MatchPlayersManager::setMatchId(const QString &id)
{
    if (id == m_matchId)
        return;
    m_matchId = id;
    emit matchChanged();
}

void MatchPlayersManager::setJoinedIds(const QStringList &ids)
{
    if (ids == m_joinedIds)
        return;
    m_joinedIds = ids;
    emit matchChanged();
    scheduleReload();
}

void MatchPlayersManager::setBlockedIds(const QStringList &ids)
{
    if (ids == m_blockedIds)
        return;
    m_blockedIds = ids;
    emit matchChanged();
    scheduleReload();
}

void MatchPlayersManager::setOwnUserId(const QString &id)
{
    if (id == m_ownUserId)
        return;
    m_ownUserId = id;
    // The own user is left out when joinedPlayers() is read, not when the profiles are loaded, so
    // the signal is enough and no reload is needed.
    emit listsChanged();
}

QVariantList MatchPlayersManager::joinedPlayers() const
{
    return toMaps(m_joined, m_ownUserId);
}

QVariantList MatchPlayersManager::blockedUsers() const
{
    return toMaps(m_blocked);
}

// An empty leaveOut keeps every user, which is how blockedUsers() calls it.
QVariantList MatchPlayersManager::toMaps(const QList<SimpleUser> &users, const QString &leaveOut)
{
    QVariantList maps;
    for (const SimpleUser &user : users) {
        if (!leaveOut.isEmpty() && user.id == leaveOut)
            continue;
        maps << QVariantMap{{QStringLiteral("id"), user.id},
                            {QStringLiteral("name"), ShownText::cut(user.name)},
                            {QStringLiteral("username"), ShownText::cut(user.username)},
                            {QStringLiteral("thumb"), user.thumb}};
    }
    return maps;
}

// Several ids set in one go (joined and blocked of one delivery) load once.
void MatchPlayersManager::scheduleReload()
{
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before reload(), which emits a signal at once: a listener that sets new ids then
        // queues another load instead of being ignored.
        m_reloadQueued = false;
        reload();
    });
}

void MatchPlayersManager::reload()
{
    m_loading = true;
    emit listsChanged();
    // The load gets copies of the ids and its own number. If load 1 still waits when load 2
    // starts, m_generation is 2 and the answer to load 1 is dropped.
    QCoro::connect(loadUsers(m_joinedIds, m_blockedIds, ++m_generation), this, [] {});
}

QCoro::Task<> MatchPlayersManager::loadUsers(QStringList joined, QStringList blocked, quint64 generation)
{
    QPointer<MatchPlayersManager> self(this);
    const QStringList ids = uniqueIds(joined, blocked);
    QList<SimpleUser> users;
    if (!ids.isEmpty()) {
        try {
            users = co_await m_loader(ids);
        } catch (...) {
            // A failed load keeps the lists shown so far and only ends the loading state. An
            // overtaken one leaves even that alone, because the newer load is still running.
            if (self && generation == m_generation) {
                m_loading = false;
                emit listsChanged();
            }
            co_return;
        }
    }
    if (!self || generation != m_generation)
        co_return;
    m_joined.clear();
    m_blocked.clear();
    for (const SimpleUser &user : users) {
        // Two separate checks, not an either-or: a user whose id is in both lists appears in both.
        // An id without a profile in the answer gets no entry.
        if (joined.contains(user.id))
            m_joined << user;
        if (blocked.contains(user.id))
            m_blocked << user;
    }
    m_loading = false;
    emit listsChanged();
}

void MatchPlayersManager::block(const QString &userId)
{
    if (userId.isEmpty() || userId == m_ownUserId)
        return;
    // The profile has to be copied before removeIf() drops it from the joined list. A user not
    // found there is still listed as blocked, with the id alone.
    SimpleUser user;
    user.id = userId;
    for (const SimpleUser &joined : std::as_const(m_joined)) {
        if (joined.id == userId)
            user = joined;
    }
    m_joined.removeIf([&](const SimpleUser &entry) { return entry.id == userId; });
    // Blocking a user who is already listed sends the request again but adds no second entry.
    const bool listed = std::any_of(m_blocked.cbegin(), m_blocked.cend(),
                                    [&](const SimpleUser &entry) { return entry.id == userId; });
    if (!listed)
        m_blocked << user;
    emit listsChanged();
    QCoro::connect(change(true, user), this, [] {});
}

void MatchPlayersManager::unblock(const QString &userId)
{
    if (userId.isEmpty())
        return;
    SimpleUser user;
    user.id = userId;
    // The user only leaves the blocked list and is not put among the joined players. The profile
    // is not needed further, since change() sends just the id.
    m_blocked.removeIf([&](const SimpleUser &entry) { return entry.id == userId; });
    emit listsChanged();
    QCoro::connect(change(false, user), this, [] {});
}

QCoro::Task<> MatchPlayersManager::change(bool block, SimpleUser user)
{
    QPointer<MatchPlayersManager> self(this);
    const SessionLifetime &sessions = SessionLifetime::instance();
    // Taken before the request, so that an answer or failure arriving after a logout shows no
    // toast and starts no reload.
    const quint64 session = sessions.current();
    BlockMatchUserDto dto;
    dto.matchId = m_matchId;
    dto.userId = user.id;
    try {
        co_await m_change(block, dto);
    } catch (...) {
        if (self && sessions.isCurrent(session)) {
            // m_joinedIds and m_blockedIds were not touched by the early edit, so loading from
            // them again undoes it.
            reload();
            m_error(std::current_exception());
        }
        co_return;
    }
    // The lists already show the change, so success needs only the toast.
    if (self && sessions.isCurrent(session))
        m_success(block ? QStringLiteral("MATCH.BLOCK_USER_SUCCESS")
                        : QStringLiteral("MATCH.UNBLOCK_USER_SUCCESS"));
}
