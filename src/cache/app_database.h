#pragma once

#include "cache/records/attachment_table.h"
#include "cache/records/chat_message_table.h"
#include "cache/records/conversation_table.h"
#include "cache/records/friendship_table.h"
#include "cache/records/game_table.h"
#include "cache/records/match_table.h"
#include "cache/records/notification_table.h"
#include "cache/records/notifications_config_table.h"
#include "cache/records/user_table.h"
#include "cache/sql/database_connection.h"
#include "cache/sql/live_query.h"
#include "cache/sql/select_query.h"
#include "cache/sql/table_statements.h"

#include <QCoroTask>
#include <memory>
#include <optional>

class AppDatabaseManager;

// The local cache: the file "quorvane.sqlite" in the application-support
// directory, schema version 2, nine tables. A file of version 1 is copied
// aside and brought up to 2 when it opens: its messages gain their full date
// and tie rank. A file of a later version opens as it is when that version
// says version 2 reads it, and is otherwise set aside for a fresh file that
// keeps the messages waiting to be sent (DatabaseConnection::Schema). There is one object per thread
// that uses the cache (instance()); every such object reaches the one
// database worker of the process. Its connection is established in the
// background and statements issued meanwhile wait for it.
//
// Writes check their record first (integrity check, InvalidDataError before
// any SQL), bind every stored value, and announce the written table to every
// live query of the process when rows changed.
class AppDatabase {
public:
    static constexpr int currentSchemaVersion = 2;

    // This thread's database object, created on the first call; the object
    // lives until the thread ends. Entered again while it is being created,
    // it throws StateError("AppDatabase is already being initialized"); a
    // failed creation leaves nothing behind and the next call tries again.
    static AppDatabase &instance();

    // The creation statements of the nine tables, in schema order.
    static QStringList creationStatements();
    // The indexes of the paged and newest-first reads, made at every open
    // where missing ("IF NOT EXISTS"): they are no part of the tables' text
    // nor of the schema version, so a file made before them gains them.
    static QStringList indexStatements();
    // The steps from each earlier version to the next, keyed by the version
    // they start from, each saying whether the clients of that version still
    // read the file it leaves.
    static QMap<int, DatabaseConnection::Upgrade> upgradeStatements();
    static DatabaseConnection::Schema schema();

    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    int schemaVersion() const { return currentSchemaVersion; }
    DatabaseConnection *connection() const { return m_connection.get(); }

    const UserTable &user() const { return m_user; }
    const FriendshipTable &friendship() const { return m_friendship; }
    const GameTable &game() const { return m_game; }
    const MatchTable &match() const { return m_match; }
    const ConversationTable &conversation() const { return m_conversation; }
    const ChatMessageTable &chatMessage() const { return m_chatMessage; }
    const AttachmentTable &attachment() const { return m_attachment; }
    const NotificationTable &notification() const { return m_notification; }
    const NotificationsConfigTable &notificationsConfig() const { return m_notificationsConfig; }

    // The nine tables in schema order (user, friendship, game, match,
    // conversation, chat_message, attachment, notification, notifications_config).
    QList<const TableInfo *> allSchemaEntities() const;
    QList<const TableInfo *> allTables() const;
    // A new registry of table managers at every call.
    AppDatabaseManager managers();

    QCoro::Task<QueryResult> select(SelectQuery query) const;
    // The selects' rows, run in order in one request to the database worker.
    QCoro::Task<QList<QueryResult>> selectEach(QList<SelectQuery> queries) const;
    // A live query over the select; the caller owns it (or gives it a parent).
    LiveQuery *watch(const SelectQuery &query, QObject *parent = nullptr) const;

    // Inserts the record's row, or overwrites only its present columns when a
    // row has its key. Answers the inserted row id.
    template <typename Table> QCoro::Task<qint64> upsert(Table table, typename Table::Companion record)
    {
        table.validateIntegrity(record, true).throwIfInvalid(record.toString());
        SqlStatement statement = TableStatements::upsert(table, record.toColumns());
        TableUpdates updates = changeOf(table, UpdateKind::insert);
        const WriteResult result = co_await m_connection->write(std::move(statement), std::move(updates));
        co_return result.lastInsertRowId;
    }

    // Upserts every record in one transaction: all of them or none.
    template <typename Table> QCoro::Task<> upsertAll(Table table, QList<typename Table::Companion> records)
    {
        QList<SqlStatement> statements;
        for (const auto &record : records) {
            table.validateIntegrity(record, true).throwIfInvalid(record.toString());
            statements << TableStatements::upsert(table, record.toColumns());
        }
        if (statements.isEmpty())
            co_return;
        TableUpdates updates = changeOf(table, UpdateKind::insert);
        co_await m_connection->batch(std::move(statements), std::move(updates));
    }

    // Inserts the record; a row with the same key fails the write.
    template <typename Table> QCoro::Task<qint64> insert(Table table, typename Table::Companion record)
    {
        table.validateIntegrity(record, true).throwIfInvalid(record.toString());
        SqlStatement statement = TableStatements::insert(table, record.toColumns());
        TableUpdates updates = changeOf(table, UpdateKind::insert);
        const WriteResult result = co_await m_connection->write(std::move(statement), std::move(updates));
        co_return result.lastInsertRowId;
    }

    // Writes the record's present columns into every row that `where` selects
    // (every row without a condition); answers the number of rows changed.
    template <typename Table>
    QCoro::Task<qint64> update(Table table, typename Table::Companion record,
                               std::optional<SqlExpression> where)
    {
        table.validateIntegrity(record, false).throwIfInvalid(record.toString());
        const ColumnValues present = record.toColumns();
        if (present.isEmpty())
            co_return 0;
        SqlStatement statement = TableStatements::update(table, present, where);
        TableUpdates updates = changeOf(table, UpdateKind::update);
        const WriteResult result = co_await m_connection->write(std::move(statement), std::move(updates));
        co_return result.changes;
    }

    // Deletes the rows that `where` selects (every row without a condition);
    // answers their number. Nothing is announced when no row went.
    QCoro::Task<qint64> deleteWhere(TableInfo table, std::optional<SqlExpression> where);

private:
    static TableUpdates changeOf(const TableInfo &table, UpdateKind kind)
    {
        return {TableUpdate{table.actualTableName(), kind}};
    }

    explicit AppDatabase(std::unique_ptr<DatabaseConnection> connection);
    static std::unique_ptr<DatabaseConnection> openConnection();

    std::unique_ptr<DatabaseConnection> m_connection;
    UserTable m_user;
    FriendshipTable m_friendship;
    GameTable m_game;
    MatchTable m_match;
    ConversationTable m_conversation;
    ChatMessageTable m_chatMessage;
    AttachmentTable m_attachment;
    NotificationTable m_notification;
    NotificationsConfigTable m_notificationsConfig;
};
