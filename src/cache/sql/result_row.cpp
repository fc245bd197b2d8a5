/*
 * Looks up a row's values by column name without building a hash. Each search resumes after the
 * previous hit, so reading columns in select order costs about one comparison per column.
 */
#include "cache/sql/result_row.h"

ResultRow::ResultRow(const QueryResult &result, qsizetype index, QString tablePrefix)
    : m_columns(result.columns())
    , m_values(result.values(index))
    , m_prefix(std::move(tablePrefix))
{
}

const QVariant &ResultRow::value(const char *column) const
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const QVariant null;
    const qsizetype found = position(QLatin1String(column));
    return found >= 0 && found < m_values.size() ? m_values.at(found) : null;
}

QString ResultRow::key(const char *column) const
{
    if (m_prefix.isEmpty())
        return QLatin1String(column);
    return m_prefix + QLatin1Char('.') + QLatin1String(column);
}

qsizetype ResultRow::position(QLatin1String column) const
{
    const qsizetype count = m_columns.size();
    for (qsizetype step = 0; step < count; ++step) {
        // Wraps round to cover every column once: with 4 columns and a start of 3 the order is 3,
        // 0, 1, 2.
        const qsizetype candidate = (m_next + step) % count;
        if (isKeyOf(m_columns.at(candidate), column)) {
            m_next = candidate + 1;
            return candidate;
        }
    }
    return -1;
}

bool ResultRow::isKeyOf(const QString &name, QLatin1String column) const
{
    if (m_prefix.isEmpty())
        return name == column;
    const qsizetype prefixLength = m_prefix.size();
    // The length is compared first, which keeps the indexing after it in range. Prefix "users" and
    // column "id" need 8 characters with the dot at index 5.
    return name.size() == prefixLength + 1 + column.size() && name.at(prefixLength) == QLatin1Char('.') &&
           QStringView(name).first(prefixLength) == m_prefix &&
           QStringView(name).sliced(prefixLength + 1) == column;
}
