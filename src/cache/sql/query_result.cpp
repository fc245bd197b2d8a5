/*
 * Holds a select's rows as plain value lists beside one shared list of column names, and builds
 * keyed rows from them on request.
 */
#include "cache/sql/query_result.h"

QueryResult::QueryResult(QStringList columns, QList<QVariantList> values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{
}

QueryResult QueryResult::ofRow(const SqlRow &row)
{
    // A hash lists its keys and values in the same order, so they stay paired.
    return QueryResult(row.keys(), {row.values()});
}

SqlRow QueryResult::row(qsizetype index) const
{
    SqlRow row;
    const QVariantList &values = m_values.at(index);
    // A row shorter than the column list yields null variants for the rest; of two columns with
    // the same name the later value stays.
    for (qsizetype column = 0; column < m_columns.size(); ++column)
        row.insert(m_columns.at(column), values.value(column));
    return row;
}

QList<SqlRow> QueryResult::rows() const
{
    QList<SqlRow> rows;
    rows.reserve(m_values.size());
    for (qsizetype index = 0; index < m_values.size(); ++index)
        rows << row(index);
    return rows;
}

QVariant QueryResult::scalar() const
{
    if (m_values.isEmpty() || m_values.first().isEmpty())
        return {};
    return m_values.first().first();
}
