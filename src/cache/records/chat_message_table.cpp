/*
 * Sets up the message table's columns and key, and maps query results back to message rows through
 * the RecordFields readers.
 */
#include "cache/records/chat_message_table.h"

#include "cache/records/record_forms.h"

// The ten columns of the row's fields come first, then the two ordering columns, twelve in all.
// Both default to 0 because ChatMessageCompanion has no slot for them and an insert from it alone
// cannot supply them.
ChatMessageTable::ChatMessageTable()
    : TableInfo(QStringLiteral("chat_message"),
                RecordFields::columns<ChatMessageData>() +
                    QList<Column>{
                        Column(QStringLiteral("full_date"), QStringLiteral("fullDate"), ColumnKind::integer,
                               false, QStringLiteral("0")),
                        Column(QStringLiteral("tie_rank"), QStringLiteral("tieRank"), ColumnKind::integer,
                               false, QStringLiteral("0")),
                    },
                {QStringLiteral("id")})
{
}

ChatMessageTable ChatMessageTable::createAlias(const QString &alias) const
{
    // A fresh table takes the alias, so this one keeps its own name.
    ChatMessageTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

ChatMessageData ChatMessageTable::map(const ResultRow &row) const
{
    // Reads the fields of ChatMessageData only; full_date and tie_rank do not reach the caller.
    return RecordFields::readRow<ChatMessageData>(row);
}

ChatMessageData ChatMessageTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<ChatMessageData> ChatMessageTable::mapRows(const QueryResult &result) const
{
    return RecordFields::readRows(*this, result);
}

IntegrityReport ChatMessageTable::validateIntegrity(const ChatMessageCompanion &record,
                                                    bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
