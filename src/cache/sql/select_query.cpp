/*
 * Collects the parts of a select through chained calls and assembles them into SQL text with bound
 * arguments. Nothing is rendered until statement() is called, so the builder calls may come in any
 * order; the clauses are always written in the order SQL requires. Without explicitly added
 * columns the result lists those of the main table and then of each join, in the order the joins
 * were added.
 */
#include "cache/sql/select_query.h"

SelectQuery::SelectQuery(const TableInfo &table)
    : m_table(table)
{
}

SelectQuery &SelectQuery::innerJoin(const TableInfo &table, const SqlExpression &on)
{
    m_joins.append({QStringLiteral("INNER JOIN"), table, on});
    return *this;
}

SelectQuery &SelectQuery::leftOuterJoin(const TableInfo &table, const SqlExpression &on)
{
    m_joins.append({QStringLiteral("LEFT OUTER JOIN"), table, on});
    return *this;
}

SelectQuery &SelectQuery::where(const SqlExpression &condition)
{
    // Repeated calls add up; statement() combines the conditions with allOf.
    m_conditions << condition;
    return *this;
}

SelectQuery &SelectQuery::orderBy(const Column &column, Order order)
{
    m_orderings.append({column, order});
    return *this;
}

SelectQuery &SelectQuery::groupBy(const Column &column)
{
    m_groupBy << column;
    return *this;
}

SelectQuery &SelectQuery::limit(qint64 count, qint64 offset)
{
    // A later call replaces the earlier pair, unlike conditions and orderings, which accumulate.
    m_limit = std::make_pair(count, offset);
    return *this;
}

SelectQuery &SelectQuery::distinct()
{
    m_distinct = true;
    return *this;
}

SelectQuery &SelectQuery::addColumn(const Column &column)
{
    // The first added column or aggregate switches off the default column list, so everything
    // wanted must then be added.
    m_selected << column.qualifiedName() + QStringLiteral(" AS ") + quoteIdentifier(column.resultKey());
    return *this;
}

SelectQuery &SelectQuery::addAggregate(Aggregate aggregate, const Column &column, const QString &key)
{
    // Indexed by the enumeration's numeric value, so this order must match the declaration of
    // Aggregate.
    static const char *const functions[] = {"MAX", "MIN", "COUNT", "SUM"};
    m_selected << QLatin1String(functions[int(aggregate)]) + QLatin1Char('(') + column.qualifiedName() +
                      QStringLiteral(") AS ") + quoteIdentifier(key);
    return *this;
}

SelectQuery &SelectQuery::readPrefix(const Column &column, qint64 characters)
{
    // Takes effect only in the default column list; explicitly added columns are read whole. A
    // second call for the same column replaces the length.
    m_prefixes.insert(column.qualifiedName(), characters);
    return *this;
}

QString SelectQuery::resultColumns() const
{
    if (!m_selected.isEmpty())
        return m_selected.join(QStringLiteral(", "));
    QString columns = resultColumnsOf(m_table);
    for (const Join &join : m_joins)
        columns += QStringLiteral(", ") + resultColumnsOf(join.table);
    return columns;
}

QString SelectQuery::resultColumnsOf(const TableInfo &table) const
{
    // Without shortened columns the table's own list serves as it is.
    if (m_prefixes.isEmpty())
        return table.resultColumns();
    QStringList listed;
    for (const Column &column : table.columns()) {
        const auto prefix = m_prefixes.constFind(column.qualifiedName());
        // SQL counts characters from 1, so a prefix of 200 becomes substr(column, 1, 200). The
        // alias below stays the column's usual result key, so readers find the shortened value
        // under the same name.
        const QString read =
            prefix == m_prefixes.cend()
                ? column.qualifiedName()
                : QStringLiteral("substr(%1, 1, %2)").arg(column.qualifiedName()).arg(*prefix);
        listed << read + QStringLiteral(" AS ") + quoteIdentifier(column.resultKey());
    }
    return listed.join(QStringLiteral(", "));
}

SqlStatement SelectQuery::statement() const
{
    SqlStatement statement;
    statement.sql = QStringLiteral("SELECT ") + (m_distinct ? QStringLiteral("DISTINCT ") : QString()) +
                    resultColumns() + QStringLiteral(" FROM ") + m_table.fromClause();
    for (const Join &join : m_joins) {
        statement.sql += QLatin1Char(' ') + join.kind + QLatin1Char(' ') + join.table.fromClause() +
                         QStringLiteral(" ON ") + join.on.sql();
        // Placeholders are positional: arguments must be appended in the order their clauses
        // appear in the text, joins first, then the condition, then the limit.
        statement.arguments << join.on.arguments();
    }
    if (!m_conditions.isEmpty()) {
        const SqlExpression condition = SqlExpression::allOf(m_conditions);
        statement.sql += QStringLiteral(" WHERE ") + condition.sql();
        statement.arguments << condition.arguments();
    }
    if (!m_groupBy.isEmpty()) {
        QStringList columns;
        for (const Column &column : m_groupBy)
            columns << column.qualifiedName();
        statement.sql += QStringLiteral(" GROUP BY ") + columns.join(QStringLiteral(", "));
    }
    if (!m_orderings.isEmpty()) {
        QStringList terms;
        for (const Ordering &ordering : m_orderings)
            terms << ordering.column.qualifiedName() + (ordering.order == Order::ascending
                                                            ? QStringLiteral(" ASC")
                                                            : QStringLiteral(" DESC"));
        statement.sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    if (m_limit) {
        // Bound as arguments rather than written into the text, count before offset to match the
        // two placeholders.
        statement.sql += QStringLiteral(" LIMIT ? OFFSET ?");
        statement.arguments << m_limit->first << m_limit->second;
    }
    return statement;
}

QSet<QString> SelectQuery::readTables() const
{
    // A set, so a table that is joined to itself is named once. Joined tables count too, since a
    // change in one of them can alter the result.
    QSet<QString> tables{m_table.actualTableName()};
    for (const Join &join : m_joins)
        tables << join.table.actualTableName();
    return tables;
}
