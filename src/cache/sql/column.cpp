/*
 * Describes one table column and builds the SQL that names it: its declaration for creating the
 * table and the conditions for queries. Conditions use the quoted qualified name, which is
 * computed ahead and rebuilt when inTable copies the column under another table name. Compared
 * values are not written into the text but travel beside it for the ? marks, in the same order.
 */
#include "cache/sql/column.h"

#include "cache/sql/sql_statement.h"

#include <QStringList>

// The qualified name reads m_tableName and m_name, so the class must declare both before it:
// members are initialised in declaration order, whatever the order here.
Column::Column(QString name, QString fieldName, ColumnKind kind, bool nullable, QString defaultSql,
               QString constraint)
    : m_name(std::move(name))
    , m_fieldName(std::move(fieldName))
    , m_kind(kind)
    , m_nullable(nullable)
    , m_defaultSql(std::move(defaultSql))
    , m_constraint(std::move(constraint))
    , m_qualifiedName(qualify(m_tableName, m_name))
{
}

QString Column::qualify(const QString &tableName, const QString &name)
{
    // Each part is quoted on its own, so the dot between them remains a separator.
    return quoteIdentifier(tableName) + QLatin1Char('.') + quoteIdentifier(name);
}

QString Column::currentTimeDefault()
{
    // strftime gives the Unix seconds as text, so the cast makes them an integer: 1970-01-02
    // 00:00:00 UTC becomes 86400. SQLite requires the outer parentheses around an expression used
    // as a default.
    return QStringLiteral("(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");
}

QString Column::constraint() const
{
    // For a boolean this check takes the place of the constraint given to the constructor.
    if (m_kind == ColumnKind::boolean)
        return QStringLiteral("CHECK (") + quoteIdentifier(m_name) + QStringLiteral(" IN (0, 1))");
    return m_constraint;
}

bool Column::isCoveredByIntegrityCheck() const
{
    // A newly added kind counts as covered unless it is excluded here.
    return m_kind != ColumnKind::enumeration && m_kind != ColumnKind::textList &&
           m_kind != ColumnKind::platformList;
}

QString Column::sqlType() const
{
    // Without a default label, the compiler can warn about a kind that has no case.
    switch (m_kind) {
    case ColumnKind::text:
    case ColumnKind::textList:
    case ColumnKind::platformList:
        return QStringLiteral("TEXT");
    case ColumnKind::integer:
    case ColumnKind::boolean:
    case ColumnKind::dateTime:
    case ColumnKind::enumeration:
        return QStringLiteral("INTEGER");
    }
    return {};
}

QString Column::declaration() const
{
    // The parts follow in the order name, type, nullability, default, constraint. A required text
    // column "id" without the last two becomes its quoted name followed by TEXT NOT NULL.
    QString text = quoteIdentifier(m_name) + QLatin1Char(' ') + sqlType() +
                   (m_nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (!m_defaultSql.isEmpty())
        text += QStringLiteral(" DEFAULT ") + m_defaultSql;
    const QString columnConstraint = constraint();
    if (!columnConstraint.isEmpty())
        text += QLatin1Char(' ') + columnConstraint;
    return text;
}

QString Column::qualifiedName() const
{
    return m_qualifiedName;
}

QString Column::resultKey() const
{
    // Unquoted, unlike qualifiedName: this is a lookup key such as user.id, not SQL text.
    return m_tableName + QLatin1Char('.') + m_name;
}

Column Column::inTable(const QString &tableName) const
{
    Column copy = *this;
    copy.m_tableName = tableName;
    // The qualified name is stored, so without this the copy's conditions would still name the old
    // table.
    copy.m_qualifiedName = qualify(tableName, m_name);
    return copy;
}

SqlExpression Column::equals(const QVariant &stored) const
{
    // In SQL a comparison with NULL is never true, so use isNull to find empty columns.
    return compare(QStringLiteral("="), stored);
}

SqlExpression Column::equalsColumn(const Column &other) const
{
    // When a table is joined with itself, one side must come from an alias, or both sides name the
    // same column.
    return SqlExpression(qualifiedName() + QStringLiteral(" = ") + other.qualifiedName());
}

SqlExpression Column::isNull() const
{
    return SqlExpression(qualifiedName() + QStringLiteral(" IS NULL"));
}

SqlExpression Column::isNotNull() const
{
    return SqlExpression(qualifiedName() + QStringLiteral(" IS NOT NULL"));
}

SqlExpression Column::isIn(const QVariantList &stored) const
{
    // With nothing to match, the constant 0 is false for every row.
    if (stored.isEmpty())
        return SqlExpression(QStringLiteral("0"));
    // One mark per value: three values give IN (?, ?, ?).
    QStringList marks(stored.size(), QStringLiteral("?"));
    return SqlExpression(qualifiedName() + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) +
                             QLatin1Char(')'),
                         stored);
}

SqlExpression Column::isNotIn(const QVariantList &stored) const
{
    // Nothing is excluded, so the constant 1 accepts every row, even one whose column is NULL.
    // With values present, a NULL column makes the condition NULL and the row is dropped.
    if (stored.isEmpty())
        return SqlExpression(QStringLiteral("1"));
    return !isIn(stored);
}

SqlExpression Column::like(const QString &pattern) const
{
    // Binding does not escape the pattern: % and _ in it still act as wildcards.
    return compare(QStringLiteral("LIKE"), pattern);
}

SqlExpression Column::isSmallerThan(const QVariant &stored) const
{
    return compare(QStringLiteral("<"), stored);
}

SqlExpression Column::isSmallerOrEqual(const QVariant &stored) const
{
    return compare(QStringLiteral("<="), stored);
}

SqlExpression Column::isBiggerThan(const QVariant &stored) const
{
    return compare(QStringLiteral(">"), stored);
}

SqlExpression Column::isBiggerOrEqual(const QVariant &stored) const
{
    return compare(QStringLiteral(">="), stored);
}

SqlExpression Column::precedes(const QVariant &stored, const Column &tieBreak,
                               const QVariant &tieStored) const
{
    // SQLite compares the pairs from left to right, so the second column decides only when the
    // first is equal. Against (100, 'm'), the rows (99, 'z') and (100, 'k') match, while (100,
    // 'm') itself does not. The values must stay in the order of the two columns.
    return SqlExpression(QLatin1Char('(') + qualifiedName() + QStringLiteral(", ") +
                             tieBreak.qualifiedName() + QStringLiteral(") < (?, ?)"),
                         {stored, tieStored});
}

SqlExpression Column::compare(const QString &op, const QVariant &stored) const
{
    // The operator becomes part of the SQL text, so it must be a fixed string from the code; only
    // the value is bound.
    return SqlExpression(qualifiedName() + QLatin1Char(' ') + op + QStringLiteral(" ?"), {stored});
}
