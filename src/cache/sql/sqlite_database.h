#pragma once

#include "cache/sql/kept_rows.h"
#include "cache/sql/query_result.h"
#include "cache/sql/sql_statement.h"
#include "cache/sql/statement_cache.h"
#include "cache/sql/write_result.h"

#include <QList>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The one SQLite connection of the database worker, used on that thread only
// (so SQLite's own locking of each call is left out).
// Every statement is prepared once per text and kept for the next run, which
// only binds its values again; failures throw DatabaseError with SQLite's
// message. Before the first open of the process, SQLite's process-wide
// temporary directory is set to the system's (once: it is a global that must
// not change while connections run).
class SqliteDatabase {
public:
    // How long a statement waits for a lock another connection holds.
    static constexpr int busyTimeoutMs = 5000;

    // Opens (and creates when missing) the file, readable and writable by its
    // owner alone; a failure is kept and thrown by every statement.
    explicit SqliteDatabase(const QString &path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    QueryResult select(const SqlStatement &statement);
    // The selects in order in one read transaction: they all see the file as it was at the first.
    QList<QueryResult> selectEach(const QList<SqlStatement> &statements);
    WriteResult write(const SqlStatement &statement);
    // All statements in one transaction: all of them apply, or none.
    WriteResult batch(const QList<SqlStatement> &statements);
    int userVersion();
    // The lowest schema version that reads this file, as the version that
    // wrote it stored it (SQLite's application id of the file); 0 when none
    // was stored.
    int lowestReaderVersion();

    // Writes a consistent copy of the whole file to `path`, readable by its
    // owner alone and flushed to the disk; a file there is replaced.
    void copyTo(const QString &path);
    // Closes the file, renames it to `path` (with the journal or write-ahead
    // log that belongs to it) and opens a new, empty file under its own path.
    void moveAside(const QString &path);
    // Copies the rows that `kept` selects in the file at `path` into this
    // one, in order and in one transaction (all of them or none); answers how
    // many rows each entry added.
    QList<qint64> carryRowsFrom(const QString &path, const QList<KeptRows> &kept);

private:
    void open();
    void close();
    qint64 carry(const KeptRows &kept);
    void detachSource();
    QStringList columnNames(const QString &schema, const QString &table, QStringList *key = nullptr);
    void ensureOpen() const;
    // The kept statement of that text, or a newly prepared one.
    sqlite3_stmt *prepare(const QString &sql);
    void bind(sqlite3_stmt *prepared, const SqlStatement &statement) const;
    [[noreturn]] void fail(const QString &sql) const;
    void execute(const QString &sql);

    QString m_path;
    sqlite3 *m_db = nullptr;
    QString m_openError;
    StatementCache m_statements{64};
};
