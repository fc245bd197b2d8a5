/*
 * Counts the rows of each table in the local cache with one query per table, awaited in turn, and
 * publishes the whole list once at the end. The loading flag spans the run and turns a second
 * refresh away.
 */
#include "ui/shell/cache_table_counts.h"

#include "cache/repository_manager.h"
#include "core/logger.h"

#include <QPointer>

using namespace Qt::StringLiterals;

void CacheTableCounts::refresh()
{
    if (m_loading)
        return;
    setLoading(true);
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<> CacheTableCounts::load()
{
    // Tells after the awaits whether the object still exists; until then the results stay in
    // locals.
    QPointer<CacheTableCounts> self(this);
    QVariantList tables;
    QString failure;
    try {
        AppDatabase &database = RepositoryManager::instance().database();
        const QList<const TableInfo *> schemaTables = database.allTables();
        for (const TableInfo *table : schemaTables) {
            const QString name = table->actualTableName();
            // A named statement: GCC 12 destroys an aggregate temporary inside co_await twice.
            SqlStatement count{u"SELECT COUNT(*) AS n FROM %1"_s.arg(quoteIdentifier(name)), {}};
            const QueryResult result = co_await database.connection()->select(std::move(count));
            tables.append(QVariantMap{{u"name"_s, name}, {u"rows"_s, result.rows().first().value(u"n"_s)}});
        }
    } catch (...) {
        // The first failing table ends the run; the counts read before it are still published.
        failure = describeError(std::current_exception());
    }
    if (!self)
        co_return;
    // Both are set before tablesChanged, the notify signal the two properties share.
    m_tables = tables;
    m_failure = failure;
    emit tablesChanged();
    setLoading(false);
}

void CacheTableCounts::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}
