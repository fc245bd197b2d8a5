/*
 * Registers the conversation table with TableInfo, keyed by id, and turns query results back into
 * rows through the RecordFields readers.
 */
#include "cache/records/conversation_table.h"

#include "cache/records/record_forms.h"

ConversationTable::ConversationTable()
    : TableInfo(QStringLiteral("conversation"), RecordFields::columns<ConversationData>(),
                {QStringLiteral("id")})
{
}

ConversationTable ConversationTable::createAlias(const QString &alias) const
{
    ConversationTable aliased;
    // Only the new table is renamed. Its results must be read through the alias object, since
    // mapRows looks columns up under the table's current name.
    aliased.renameTo(alias);
    return aliased;
}

ConversationData ConversationTable::map(const ResultRow &row) const
{
    return RecordFields::readRow<ConversationData>(row);
}

ConversationData ConversationTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    // Wrapped as a single-row result and read at index 0, so both overloads share one reader.
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<ConversationData> ConversationTable::mapRows(const QueryResult &result) const
{
    return RecordFields::readRows(*this, result);
}

IntegrityReport ConversationTable::validateIntegrity(const ConversationCompanion &record,
                                                     bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
