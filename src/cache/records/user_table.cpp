/*
 * Ties the "user" table to the shared column list and row reader, keyed by "id".
 */
#include "cache/records/user_table.h"

#include "cache/records/record_forms.h"

UserTable::UserTable()
    : TableInfo(QStringLiteral("user"), RecordFields::columns<UserData>(), {QStringLiteral("id")})
{
}

UserTable UserTable::createAlias(const QString &alias) const
{
    // A fresh table takes the alias, so this one keeps its own name.
    UserTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

UserData UserTable::map(const ResultRow &row) const
{
    return RecordFields::readRow<UserData>(row);
}

UserData UserTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    // Wrapped as a one-row result, hence index 0, the keyed row goes through the same reader.
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<UserData> UserTable::mapRows(const QueryResult &result) const
{
    return RecordFields::readRows(*this, result);
}

IntegrityReport UserTable::validateIntegrity(const UserCompanion &record, bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
