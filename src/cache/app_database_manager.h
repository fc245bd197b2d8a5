/*
 * Hands out typed table managers that are all bound to one AppDatabase. A caller gets the registry
 * from AppDatabase::managers() and picks a table, and the accessor pairs the database with that
 * table's definition. Conversations and the notifications configuration have no manager here.
 */
#pragma once

#include "cache/table_manager.h"

using UserTableTableManager = TableManager<UserTable>;
using FriendshipTableTableManager = TableManager<FriendshipTable>;
using GameTableTableManager = TableManager<GameTable>;
using MatchTableTableManager = TableManager<MatchTable>;
using ChatMessageTableTableManager = TableManager<ChatMessageTable>;
using AttachmentTableTableManager = TableManager<AttachmentTable>;
using NotificationTableTableManager = TableManager<NotificationTable>;

// The table managers of the database; every accessor makes a new, unfiltered manager.
class AppDatabaseManager {
public:
    explicit AppDatabaseManager(AppDatabase &database)
        : m_database(&database)
    {
    }

    // A const accessor can still pass on a modifiable database, because the constness of this
    // object covers the pointer and not what it points to.
    UserTableTableManager user() const { return {*m_database, m_database->user()}; }
    FriendshipTableTableManager friendship() const { return {*m_database, m_database->friendship()}; }
    GameTableTableManager game() const { return {*m_database, m_database->game()}; }
    MatchTableTableManager match() const { return {*m_database, m_database->match()}; }
    ChatMessageTableTableManager chatMessage() const { return {*m_database, m_database->chatMessage()}; }
    AttachmentTableTableManager attachment() const { return {*m_database, m_database->attachment()}; }
    NotificationTableTableManager notification() const { return {*m_database, m_database->notification()}; }

private:
    // Borrowed, never deleted here: the database must outlive the registry.
    AppDatabase *m_database;
};
