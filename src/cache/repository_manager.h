#pragma once

#include "cache/app_database.h"
#include "cache/chat_message_repository.h"
#include "cache/conversation_repository.h"
#include "cache/friendship_repository.h"
#include "cache/games_repository.h"
#include "cache/match_repository.h"
#include "cache/notification_repository.h"
#include "cache/repository_clock.h"
#include "cache/user_repository.h"

#include <QCoroTask>

// The registry through which the rest of the client reaches the cache: one
// per thread that uses it (in practice the UI thread), created with the
// database on first use and kept until the thread ends. Its repositories are
// read directly as fields.
class RepositoryManager {
public:
    // This thread's registry, created on the first call; a failed creation
    // leaves nothing behind and the next call tries again.
    static RepositoryManager &instance();

    // A registry of its own over `database`, for tests that set the clock.
    RepositoryManager(AppDatabase &database, RepositoryClock clock);
    RepositoryManager(const RepositoryManager &) = delete;
    RepositoryManager &operator=(const RepositoryManager &) = delete;

    AppDatabase &database() const { return *m_database; }

    // Empties the seven tables of service data one after the other, in the
    // order chat_message, conversation, friendship, game, match, user,
    // notification; "attachment" and "notifications_config" keep their rows.
    // A failure is written to the debug output and passed on, and the later
    // tables keep their rows. Then the copies of the cache file that an
    // upgrade or a later layout left beside it are removed.
    QCoro::Task<> clearAllData();

    ChatMessageRepository chatMessage;
    ConversationRepository conversation;
    FriendshipRepository friendship;
    GamesRepository games;
    MatchRepository match;
    UserRepository user;
    NotificationRepository notification;

private:
    QCoro::Task<> clearTables();

    AppDatabase *m_database;
};
