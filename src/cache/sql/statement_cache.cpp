/*
 * Lends out prepared statements by moving their ownership: take removes one from the QCache, a
 * Lease holds it for the run, and giveBack returns it.
 */
#include "cache/sql/statement_cache.h"

#include <sqlite3.h>
#include <utility>

StatementCache::Lease::Lease(StatementCache &cache, QString sql, sqlite3_stmt *statement)
    : m_cache(cache)
    , m_sql(std::move(sql))
    , m_statement(statement)
{
}

StatementCache::Lease::~Lease()
{
    m_cache.giveBack(m_sql, m_statement);
}

StatementCache::StatementCache(qsizetype capacity)
    : m_kept(capacity)
{
}

StatementCache::Kept::~Kept()
{
    sqlite3_finalize(statement);
}

sqlite3_stmt *StatementCache::take(const QString &sql)
{
    Kept *kept = m_kept.take(sql);
    if (!kept)
        return nullptr;
    // The pointer is emptied first, so that deleting the entry finalizes null, which does nothing,
    // and not the statement being handed out.
    sqlite3_stmt *statement = std::exchange(kept->statement, nullptr);
    delete kept;
    return statement;
}

void StatementCache::giveBack(const QString &sql, sqlite3_stmt *statement)
{
    // SQL without a statement (only blanks or comments) prepares to none.
    if (!statement)
        return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // An entry already kept under this text is replaced and finalized.
    m_kept.insert(sql, new Kept(statement));
}

void StatementCache::clear()
{
    m_kept.clear();
}
