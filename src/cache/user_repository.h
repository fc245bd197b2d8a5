#pragma once

#include "api/user_service.h"
#include "cache/app_database.h"
#include "cache/records/user_companion.h"
#include "cache/records/user_data.h"
#include "cache/repository_clock.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The cached rows of other users. A single read answers from the cache while
// the row was refreshed less than one whole hour ago and otherwise fetches the
// user and stores it, or keeps the cached row while the service cannot be
// reached; a batch read fetches only the users that have no row. Every fetch
// goes through the repository's one UserService, whose network manager runs
// one thread for all of them: a service made per fetch would run a thread
// each, and a flood of reads (a friend request each) would leave the process
// a heap arena per thread it ever ran at once. Beside the service it keeps no
// state of its own, so any number of instances over one database behave
// alike. It must outlive the calls it runs.
class UserRepository {
public:
    explicit UserRepository(AppDatabase &database, RepositoryClock clock = {});

    QCoro::Task<UserData> getUserById(QString id);
    // The rows of the ids, in the database's order; ids the service does not
    // know are absent. Cached rows are answered whatever their age.
    QCoro::Task<QList<UserData>> getUsersByIds(QStringList ids);
    // The other user of a cached friendship (a direct chat's conversation id
    // is its friendship id); none when the friendship is not cached or the
    // user cannot be read. Never fails.
    QCoro::Task<std::optional<UserData>> getUserByFriendship(QString friendshipId);
    QCoro::Task<qint64> createOrUpdateUser(UserCompanion companion);
    QCoro::Task<qint64> deleteUsers();

private:
    QCoro::Task<UserData> loadUserById(QString id);
    QCoro::Task<UserData> refreshUser(QString id, Moment now);
    QCoro::Task<QList<UserData>> loadUsersByIds(QStringList ids);
    QCoro::Task<std::optional<UserData>> loadUserByFriendship(QString friendshipId);
    QCoro::Task<std::optional<UserData>> cachedUser(QString id);
    QCoro::Task<QList<UserData>> cachedUsers(QStringList ids);

    AppDatabase *m_database;
    RepositoryClock m_clock;
    UserService m_service;
};
