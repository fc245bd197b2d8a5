/*
 * Builds larger conditions out of smaller ones and keeps each "?" in step with its value, since
 * texts and value lists are joined in the same left-to-right order. The && and || operators go
 * through allOf and anyOf to combine.
 */
#include "cache/sql/sql_expression.h"

SqlExpression::SqlExpression(QString sql, QVariantList arguments)
    : m_sql(std::move(sql))
    , m_arguments(std::move(arguments))
{
}

SqlExpression SqlExpression::operator&&(const SqlExpression &other) const
{
    return allOf({*this, other});
}

SqlExpression SqlExpression::operator||(const SqlExpression &other) const
{
    return anyOf({*this, other});
}

SqlExpression SqlExpression::operator!() const
{
    return SqlExpression(QStringLiteral("NOT (") + m_sql + QLatin1Char(')'), m_arguments);
}

SqlExpression SqlExpression::allOf(const QList<SqlExpression> &conditions)
{
    return combine(conditions, QStringLiteral(" AND "), QStringLiteral("1"));
}

SqlExpression SqlExpression::anyOf(const QList<SqlExpression> &conditions)
{
    return combine(conditions, QStringLiteral(" OR "), QStringLiteral("0"));
}

SqlExpression SqlExpression::combine(const QList<SqlExpression> &conditions, const QString &joiner,
                                     const QString &empty)
{
    if (conditions.isEmpty())
        return SqlExpression(empty);
    if (conditions.size() == 1)
        return conditions.first();
    QStringList parts;
    QVariantList arguments;
    for (const SqlExpression &condition : conditions) {
        // The parentheses keep the grouping inside each part: "a = ? OR b = ?" with 1, 2 and "c =
        // ?" with 3 give "(a = ? OR b = ?) AND (c = ?)" with 1, 2, 3.
        parts << QLatin1Char('(') + condition.sql() + QLatin1Char(')');
        arguments << condition.arguments();
    }
    return SqlExpression(parts.join(joiner), arguments);
}
