#pragma once

#include <QCache>
#include <QString>

struct sqlite3_stmt;

// The prepared statements of one SQLite connection, kept by their SQL text so
// that the next run of the same text only resets and binds. A statement is
// taken out while it runs, so two runs of one text at once never share it,
// and comes back reset with its values cleared. Beyond the capacity the least
// recently used statement is finalized. SQLite prepares a kept statement
// again by itself when the schema has changed since.
class StatementCache {
public:
    // One run's hold on a statement, which goes back to the cache when the
    // run ends, however it ends.
    class Lease {
    public:
        Lease(StatementCache &cache, QString sql, sqlite3_stmt *statement);
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        sqlite3_stmt *get() const { return m_statement; }

    private:
        StatementCache &m_cache;
        QString m_sql;
        sqlite3_stmt *m_statement;
    };

    explicit StatementCache(qsizetype capacity);

    // The kept statement of that text, now the caller's, or null.
    sqlite3_stmt *take(const QString &sql);
    // Resets the statement, clears its values and keeps it for the next run of `sql`.
    void giveBack(const QString &sql, sqlite3_stmt *statement);
    // Finalizes every kept statement: the connection closes only without any.
    void clear();

private:
    struct Kept {
        explicit Kept(sqlite3_stmt *prepared)
            : statement(prepared)
        {
        }
        ~Kept();
        Kept(const Kept &) = delete;
        Kept &operator=(const Kept &) = delete;

        sqlite3_stmt *statement;
    };

    QCache<QString, Kept> m_kept;
};
