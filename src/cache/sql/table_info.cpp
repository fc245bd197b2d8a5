/*
 * Describes a table's columns and derives from them the SQL pieces that statements use: the
 * creation text, the FROM clause and the select list. The column lookup, the select list and the
 * row id all depend on the aliased name, so bindColumns rebuilds them together, on construction
 * and after a rename. Creation uses the actual name, which a rename leaves alone.
 */
#include "cache/sql/table_info.h"

#include "cache/sql/sql_statement.h"
#include "core/failures.h"

TableInfo::TableInfo(QString actualTableName, QList<Column> columns, QStringList primaryKey)
    : m_actualTableName(std::move(actualTableName))
    , m_aliasedName(m_actualTableName)
    , m_columns(std::move(columns))
    , m_primaryKey(std::move(primaryKey))
{
    bindColumns();
}

// The reference points into m_columnsByName, so it must not be kept across renameTo, which
// rebuilds that map.
const Column &TableInfo::column(const QString &name) const
{
    const auto it = m_columnsByName.constFind(name);
    if (it == m_columnsByName.cend())
        throw ArgumentError(
            QStringLiteral("The table \"%1\" has no column \"%2\"").arg(m_actualTableName, name));
    return *it;
}

QString TableInfo::createStatement() const
{
    QStringList declarations;
    for (const Column &column : m_columns)
        declarations << column.declaration();
    QString text = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(m_actualTableName) +
                   QStringLiteral(" (") + declarations.join(QStringLiteral(", "));
    // A table without a key skips the clause, as SQLite does not accept an empty PRIMARY KEY list.
    if (!m_primaryKey.isEmpty()) {
        QStringList keys;
        for (const QString &key : m_primaryKey)
            keys << quoteIdentifier(key);
        text += QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return text + QStringLiteral(");");
}

Column TableInfo::rowId() const
{
    return m_rowId;
}

QString TableInfo::fromClause() const
{
    if (!isAlias())
        return quoteIdentifier(m_actualTableName);
    return quoteIdentifier(m_actualTableName) + QStringLiteral(" AS ") + quoteIdentifier(m_aliasedName);
}

IntegrityReport TableInfo::validateIntegrity(const ColumnValues &present, bool isInserting) const
{
    IntegrityReport report;
    for (const Column &column : m_columns) {
        if (!column.isCoveredByIntegrityCheck())
            continue;
        const auto it = std::find_if(present.cbegin(), present.cend(),
                                     [&](const auto &entry) { return entry.first == column.name(); });
        if (it != present.cend()) {
            // A present NULL is reported for inserts and updates alike, but an absent column only
            // for an insert, since an update leaves that column as it is. The loop goes on after a
            // finding, so one report holds all of them.
            if (it->second.isNull() && !column.isNullable())
                report.add(column.fieldName(), IntegrityReport::notNullableMessage());
        } else if (isInserting && column.isRequiredOnInsert()) {
            report.add(column.fieldName(), IntegrityReport::requiredMessage());
        }
    }
    return report;
}

bool TableInfo::operator==(const TableInfo &other) const
{
    return m_actualTableName == other.m_actualTableName && m_aliasedName == other.m_aliasedName;
}

void TableInfo::renameTo(const QString &alias)
{
    m_aliasedName = alias;
    bindColumns();
}

void TableInfo::bindColumns()
{
    m_columnsByName.clear();
    QStringList listed;
    for (Column &column : m_columns) {
        // The column in the list is replaced first, so that the copy put in the map and the select
        // list carry the same table name.
        column = column.inTable(m_aliasedName);
        m_columnsByName.insert(column.name(), column);
        listed << column.qualifiedName() + QStringLiteral(" AS ") + quoteIdentifier(column.resultKey());
    }
    m_resultColumns = listed.join(QStringLiteral(", "));
    // The row id is not part of m_columns, so the loop above does not reach it.
    m_rowId = m_rowId.inTable(m_aliasedName);
}

// Hashes the same two names that operator== compares, so equal tables have equal hashes.
size_t qHash(const TableInfo &table, size_t seed)
{
    return qHashMulti(seed, table.aliasedName(), table.actualTableName());
}

QString prefixedKey(const QString &tablePrefix, const QString &column)
{
    // The prefix "user" and the column "id" give "user.id"; an empty prefix gives "id".
    return tablePrefix.isEmpty() ? column : tablePrefix + QLatin1Char('.') + column;
}
