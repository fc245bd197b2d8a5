/*
 * Gives each thread its own database object and turns queries and tables into statements for that
 * object's connection. The first instance() call on a thread runs openConnection(), which settles
 * the file to open and passes the connection its schema: creation, index and upgrade statements
 * and the rows to keep. Afterwards a read or delete builds its SqlStatement, hands it to the
 * connection and resumes with the answer. A live query gets the same kind of statement together
 * with the tables it reads.
 */
#include "cache/app_database.h"

#include "cache/app_database_manager.h"
#include "cache/cache_file.h"
#include "cache/cache_log.h"
#include "cache/sql/custom_value_serializer.h"
#include "cache/unconfirmed_cache.h"
#include "core/app_paths.h"
#include "core/debug_output.h"
#include "core/failures.h"

#include <QDir>
#include <QThreadStorage>

namespace {

// QThreadStorage owns the pointers it holds and deletes a thread's object when that thread ends,
// so nothing else may delete it.
QThreadStorage<AppDatabase *> &threadInstances()
{
    static QThreadStorage<AppDatabase *> instances;
    return instances;
}

// Per thread, so one thread creating its object does not make a call on another thread fail.
thread_local bool constructing = false;

} // namespace

AppDatabase &AppDatabase::instance()
{
    // This check comes first, so once the object is stored the flag below no longer matters.
    if (threadInstances().hasLocalData())
        return *threadInstances().localData();
    // Reached with the flag set only when something run by the creation below calls back in on the
    // same thread; without the throw it would begin a second creation inside the first.
    if (constructing)
        throw StateError(QStringLiteral("AppDatabase is already being initialized"));
    constructing = true;
    try {
        auto *database = new AppDatabase(openConnection());
        threadInstances().setLocalData(database);
        constructing = false;
        return *database;
    } catch (...) {
        // Without this reset, every later call on the thread would end in the StateError above
        // instead of trying again.
        constructing = false;
        throw;
    }
}

std::unique_ptr<DatabaseConnection> AppDatabase::openConnection()
{
    DebugOutput::write(cacheLog(), QStringLiteral("database connected"));
    // Set before the file choice and the connection, so that whatever they serialize by default
    // already goes through it.
    ValueSerializer::setDefault(CustomValueSerializer::instance());
    const QString directory = AppPaths::applicationSupportDirectory();
    // The default stays in force when the choice below throws, because the name is assigned only
    // after the choice has returned.
    QString name = CacheFile::databaseName();
    // Only a DatabaseError is absorbed; any other exception leaves through instance(), which then
    // stores no object.
    try {
        // The directory must exist before a file in it can be chosen or created; mkpath also makes
        // missing parents and accepts a directory that is already there.
        QDir().mkpath(directory);
        const UnconfirmedCache::Choice choice =
            UnconfirmedCache::chooseForStart(directory, currentSchemaVersion);
        name = choice.databaseName;
        for (const QString &note : choice.notes)
            DebugOutput::write(cacheLog(), note, QtInfoMsg);
    } catch (const DatabaseError &error) {
        // The file is opened as it is; its copies stay for a later start.
        DebugOutput::write(cacheLog(), error.message(), QtWarningMsg);
    }
    return std::make_unique<DatabaseConnection>(name, directory, schema());
}

// The list holds plain TableInfo copies, so createStatement() works from what the base class
// stores and an override in a table class would not run. The order is that of allSchemaEntities();
// a new table belongs in both.
QStringList AppDatabase::creationStatements()
{
    QStringList statements;
    for (const TableInfo &table : std::initializer_list<TableInfo>{
             UserTable(), FriendshipTable(), GameTable(), MatchTable(), ConversationTable(),
             ChatMessageTable(), AttachmentTable(), NotificationTable(), NotificationsConfigTable()})
        statements << table.createStatement();
    return statements;
}

// IF EXISTS and IF NOT EXISTS go by name alone, which makes the list harmless to repeat. An index
// whose columns change therefore needs a new name and a DROP of the old one, or existing files
// keep the old definition.
QStringList AppDatabase::indexStatements()
{
    return {
        // A conversation's page, newest first (full date, then tie rank, then
        // the row id, which SQLite keeps as the index's last key), and its
        // newest message. It replaces the earlier indexes over (conversation,
        // date, id) and (conversation, date).
        QStringLiteral("DROP INDEX IF EXISTS \"chat_message_by_conversation_date\";"),
        QStringLiteral("DROP INDEX IF EXISTS \"chat_message_by_conversation_arrival\";"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS \"chat_message_by_conversation_order\" ON \"chat_message\" "
            "(\"conversation\", \"full_date\", \"tie_rank\");"),
        // The newest confirmed message (the catch-up) and the pending messages.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"chat_message_by_pending_date\" ON \"chat_message\" "
                       "(\"pending\", \"date\");"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"notification_by_date\" ON \"notification\" "
                       "(\"date\", \"id\");"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"match_by_date\" ON \"match\" (\"date\");"),
    };
}

// Turns whole seconds into microseconds: two messages of date 1700000000 with row ids 7 and 9 both
// get full date 1700000000000000 and the ranks 7 and 9, so 7 stays the older. The declarations
// come from the current table, and SQLite adds a NOT NULL column only when it has a non-null
// default.
QMap<int, DatabaseConnection::Upgrade> AppDatabase::upgradeStatements()
{
    const ChatMessageTable messages;
    const QString addColumn = QStringLiteral("ALTER TABLE \"chat_message\" ADD COLUMN ");
    // Version 1 kept whole seconds and ordered a second's messages by their
    // arrival: the stored messages keep that order until the service sends
    // them again with their full dates. A client of version 1 would write
    // messages without their full date, which then sort before every other.
    return {
        {1,
         {{addColumn + messages.column(QStringLiteral("full_date")).declaration() + QLatin1Char(';'),
           addColumn + messages.column(QStringLiteral("tie_rank")).declaration() + QLatin1Char(';'),
           QStringLiteral("UPDATE \"chat_message\" SET \"full_date\" = \"date\" * 1000000, \"tie_rank\" = "
                          "\"rowid\";")},
          false}}};
}

// The version and the upgrade steps belong together: raising currentSchemaVersion to 3 calls for a
// step keyed 2.
DatabaseConnection::Schema AppDatabase::schema()
{
    return {currentSchemaVersion, creationStatements(), indexStatements(), upgradeStatements(),
            CacheFile::keptRows()};
}

AppDatabase::AppDatabase(std::unique_ptr<DatabaseConnection> connection)
    : m_connection(std::move(connection))
{
}

AppDatabase::~AppDatabase() = default;

// The pointers lead into this object's members, so they are valid only as long as it lives, and
// the caller does not own them.
QList<const TableInfo *> AppDatabase::allSchemaEntities() const
{
    return {&m_user,       &m_friendship,   &m_game,
            &m_match,      &m_conversation, &m_chatMessage,
            &m_attachment, &m_notification, &m_notificationsConfig};
}

QList<const TableInfo *> AppDatabase::allTables() const
{
    return allSchemaEntities();
}

// Defined here because the header only forward-declares the registry. The registry keeps a pointer
// to this object and must not outlive it.
AppDatabaseManager AppDatabase::managers()
{
    return AppDatabaseManager(*this);
}

// The query is taken by value: a coroutine can be suspended after the caller's own object is gone.
QCoro::Task<QueryResult> AppDatabase::select(SelectQuery query) const
{
    SqlStatement statement = query.statement();
    QueryResult result = co_await m_connection->select(std::move(statement));
    co_return result;
}

// Results are read by position, so the statements must keep the order of the queries.
QCoro::Task<QList<QueryResult>> AppDatabase::selectEach(QList<SelectQuery> queries) const
{
    QList<SqlStatement> statements;
    for (const SelectQuery &query : std::as_const(queries))
        statements << query.statement();
    co_return co_await m_connection->selectEach(std::move(statements));
}

// The tables read go along with the statement, since writes are announced by table.
LiveQuery *AppDatabase::watch(const SelectQuery &query, QObject *parent) const
{
    return new LiveQuery(m_connection.get(), query.statement(), query.readTables(), parent);
}

QCoro::Task<qint64> AppDatabase::deleteWhere(TableInfo table, std::optional<SqlExpression> where)
{
    TableUpdates updates{TableUpdate{table.actualTableName(), UpdateKind::deletion}};
    SqlStatement statement = TableStatements::remove(table, where);
    const WriteResult result = co_await m_connection->write(std::move(statement), std::move(updates));
    co_return result.changes;
}
