#pragma once

#include "api/friendship_service.h"
#include "cache/app_database.h"
#include "cache/records/friendship_companion.h"
#include "cache/records/friendship_data.h"
#include "cache/repository_clock.h"
#include "core/secure_store.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

// The signed-in user's cached friendships, each stored with the id of the
// other user. A single friendship is answered from the cache while it was
// refreshed less than one whole hour ago, and an older row while the service
// cannot be reached to refresh it; the friend list and the batch read always
// fetch first. Fetches go through the service the repository was
// given. It must outlive its calls.
class FriendshipRepository {
public:
    static constexpr qint64 pageSize = 20;

    FriendshipRepository(AppDatabase &database, FriendshipService service, RepositoryClock clock = {});

    // Fetches the service's page, stores it, then answers a page of 20 of the
    // whole cache (newest creation first; page 1 and below give the first 20).
    // `reload` only reaches the debug line.
    QCoro::Task<QList<FriendshipData>> getAllFriendships(qint64 page, bool reload);
    QCoro::Task<FriendshipData> getFriendshipById(QString id);
    QCoro::Task<FriendshipData> getFriendshipByUserId(QString userId);
    // Always fetches, also for an empty list; answers the cached rows of the ids.
    QCoro::Task<QList<FriendshipData>> getFriendshipsByIds(QStringList ids);
    QCoro::Task<qint64> createOrUpdateFriendship(FriendshipCompanion companion);
    QCoro::Task<qint64> deleteFriendships();

private:
    QCoro::Task<QList<FriendshipData>> loadAllFriendships(qint64 page, bool reload);
    QCoro::Task<FriendshipData> loadFriendshipByUserId(QString userId);
    QCoro::Task<FriendshipData> refreshById(QString id, Moment now);
    QCoro::Task<FriendshipData> refreshByUserId(QString userId, Moment now);
    QCoro::Task<QList<FriendshipData>> loadFriendshipsByIds(QStringList ids);
    // Stores a fetched friendship under the other user's id, stamped `now`.
    QCoro::Task<> store(Friendship friendship, std::optional<QString> signedInUserId, Moment now);
    QCoro::Task<std::optional<QString>> signedInUserId() const;
    QCoro::Task<std::optional<FriendshipData>> cachedFriendship(SqlExpression condition);
    QCoro::Task<FriendshipData> requireCached(QString id);

    AppDatabase *m_database;
    FriendshipService m_service;
    SecureStore m_store;
    RepositoryClock m_clock;
};
