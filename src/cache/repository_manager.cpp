/*
 * Holds one registry of repositories per thread and empties the cached service data through it.
 * The repositories share one database, and those that judge by time get copies of the same clock.
 */
#include "cache/repository_manager.h"

#include "cache/cache_file.h"
#include "cache/cache_log.h"
#include "cache/sql/migration_copy.h"
#include "core/app_paths.h"
#include "core/debug_output.h"
#include "core/logger.h"

#include <QThreadStorage>

namespace {

QThreadStorage<RepositoryManager *> &threadRegistries()
{
    // The storage owns the pointers set in it and deletes a thread's registry when that thread
    // ends.
    static QThreadStorage<RepositoryManager *> registries;
    return registries;
}

} // namespace

RepositoryManager &RepositoryManager::instance()
{
    // The constructor runs before setLocalData, so if it throws nothing is stored and hasLocalData
    // stays false.
    if (!threadRegistries().hasLocalData())
        threadRegistries().setLocalData(new RepositoryManager(AppDatabase::instance(), RepositoryClock()));
    return *threadRegistries().localData();
}

RepositoryManager::RepositoryManager(AppDatabase &database, RepositoryClock clock)
    : chatMessage(database, clock)
    , conversation(database)
    , friendship(database, FriendshipService(), clock)
    , games(database, GamesService(), clock)
    , match(database, clock)
    , user(database, clock)
    , notification(database, clock)
    , m_database(&database)
{
}

QCoro::Task<> RepositoryManager::clearAllData()
{
    try {
        // The tables come first: a failed delete skips the removal of the copies as well.
        co_await clearTables();
        // The copies beside the file hold the same messages and notifications.
        MigrationCopy::removeAll(CacheFile::path(AppPaths::applicationSupportDirectory()));
    } catch (...) {
        DebugOutput::write(cacheLog(), describeError(std::current_exception()));
        throw;
    }
}

QCoro::Task<> RepositoryManager::clearTables()
{
    // This list is written by hand, so a new table of service data needs its own line here.
    co_await chatMessage.deleteMessages();
    co_await conversation.deleteConversations();
    co_await friendship.deleteFriendships();
    co_await games.deleteAllGames();
    co_await match.deleteMatches();
    co_await user.deleteUsers();
    co_await notification.deleteNotifications();
}
