/*
 * Builds the write statements as SQL text with ? marks plus a list of arguments. The helpers add
 * an argument whenever they write its mark, and the marks are bound by position, so the parts of a
 * statement must be built in the order in which they stand in the text. Rows are written under the
 * table's actual name, not its alias.
 */
#include "cache/sql/table_statements.h"

namespace {

QString insertText(const TableInfo &table, const ColumnValues &present, QVariantList &arguments)
{
    QString text =
        QStringLiteral("INSERT INTO ") + quoteIdentifier(table.actualTableName()) + QLatin1Char(' ');
    // SQLite has no empty column list, so a record with nothing present inserts a row of defaults.
    if (present.isEmpty())
        return text + QStringLiteral("DEFAULT VALUES");
    QStringList names;
    QStringList marks;
    for (const auto &[column, value] : present) {
        names << quoteIdentifier(column);
        marks << QStringLiteral("?");
        arguments << value;
    }
    return text + QLatin1Char('(') + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString assignments(const ColumnValues &present, QVariantList &arguments,
                    const QStringList &neverLowered = {})
{
    QStringList parts;
    for (const auto &[column, value] : present) {
        const QString name = quoteIdentifier(column);
        // The new value comes from "excluded", the row that the insert tried to store. No argument
        // is added here, because there is no ? mark for it and an extra one would shift those that
        // follow.
        if (neverLowered.contains(column)) {
            const QString incoming = QStringLiteral("excluded.") + name;
            // SQLite's MAX of two values is NULL when either one is, so each side falls back on
            // the other: stored NULL and new 5 give 5, stored 7 and new 5 give 7.
            parts << name + QStringLiteral(" = MAX(COALESCE(%1, %2), COALESCE(%2, %1))").arg(name, incoming);
            continue;
        }
        parts << name + QStringLiteral(" = ?");
        arguments << value;
    }
    return parts.join(QStringLiteral(", "));
}

void addWhere(SqlStatement &statement, const std::optional<SqlExpression> &where)
{
    // With no condition the statement applies to all rows of the table.
    if (!where)
        return;
    statement.sql += QStringLiteral(" WHERE ") + where->sql();
    statement.arguments << where->arguments();
}

} // namespace

namespace TableStatements {

SqlStatement upsert(const TableInfo &table, const ColumnValues &present, const QStringList &neverLowered)
{
    SqlStatement statement;
    statement.sql = insertText(table, present, statement.arguments);
    // Without a key there is no conflict target, and without values there is nothing to set, so
    // the plain insert stands.
    if (present.isEmpty() || table.primaryKey().isEmpty())
        return statement;
    QStringList keys;
    for (const QString &key : table.primaryKey())
        keys << quoteIdentifier(key);
    // Values in the SET part are bound a second time, after those of the insert. With columns a
    // and b, where b is never lowered, the arguments are a, b, a.
    statement.sql += QStringLiteral(" ON CONFLICT(") + keys.join(QStringLiteral(", ")) +
                     QStringLiteral(") DO UPDATE SET ") +
                     assignments(present, statement.arguments, neverLowered);
    return statement;
}

SqlStatement insert(const TableInfo &table, const ColumnValues &present)
{
    SqlStatement statement;
    statement.sql = insertText(table, present, statement.arguments);
    return statement;
}

SqlStatement update(const TableInfo &table, const ColumnValues &present,
                    const std::optional<SqlExpression> &where)
{
    SqlStatement statement;
    statement.sql = QStringLiteral("UPDATE ") + quoteIdentifier(table.actualTableName()) +
                    QStringLiteral(" SET ") + assignments(present, statement.arguments);
    // Comes after the SET part so that its arguments follow: setting a to 1 where id is 9 binds 1,
    // then 9.
    addWhere(statement, where);
    return statement;
}

SqlStatement remove(const TableInfo &table, const std::optional<SqlExpression> &where)
{
    SqlStatement statement{QStringLiteral("DELETE FROM ") + quoteIdentifier(table.actualTableName()), {}};
    addWhere(statement, where);
    return statement;
}

} // namespace TableStatements
