#include "ui/shell/cache_table_counts.h"

#include "cache/repository_manager.h"
#include "core/logger.h"

#include <QPointer>

using namespace Qt::StringLiterals;

const QStringList &CacheTableCounts::tableNames()
{
    static const QStringList names = {u"user"_s,         u"friendship"_s,   u"game"_s,
                                      u"match"_s,        u"conversation"_s, u"chat_message"_s,
                                      u"attachment"_s,   u"notification"_s, u"notifications_config"_s};
    return names;
}

void CacheTableCounts::refresh()
{
    if (m_loading)
        return;
    setLoading(true);
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<> CacheTableCounts::load()
{
    QPointer<CacheTableCounts> self(this);
    QVariantList tables;
    QString failure;
    try {
        DatabaseConnection *connection = RepositoryManager::instance().database().connection();
        for (const QString &name : tableNames()) {
            // A named statement: GCC 12 destroys an aggregate temporary inside co_await twice.
            SqlStatement count{u"SELECT COUNT(*) AS n FROM %1"_s.arg(quoteIdentifier(name)), {}};
            const QueryResult result = co_await connection->select(std::move(count));
            tables.append(QVariantMap{{u"name"_s, name}, {u"rows"_s, result.rows().first().value(u"n"_s)}});
        }
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!self)
        co_return;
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
