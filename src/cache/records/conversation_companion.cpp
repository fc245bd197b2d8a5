#include "cache/records/conversation_companion.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

ColumnValues ConversationCompanion::toColumns() const
{
    ColumnValues columns;
    if (id.present())
        columns.append({QStringLiteral("id"), StorageRules::stored(id.value())});
    if (unreadCount.present())
        columns.append({QStringLiteral("unread_count"), StorageRules::stored(unreadCount.value())});
    if (hasReachedEnd.present())
        columns.append({QStringLiteral("has_reached_end"), StorageRules::stored(hasReachedEnd.value())});
    if (rowid.present())
        columns.append({QStringLiteral("rowid"), rowid.value()});
    return columns;
}

QString ConversationCompanion::toString() const
{
    return PrintedForm::record(QStringLiteral("ConversationCompanion"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("unreadCount"), PrintedForm::value(unreadCount)},
                                   {QStringLiteral("hasReachedEnd"), PrintedForm::value(hasReachedEnd)},
                                   {QStringLiteral("rowid"), PrintedForm::value(rowid)},
                               });
}

size_t qHash(const ConversationCompanion &record, size_t seed)
{
    for (const auto &[column, value] : record.toColumns())
        seed = qHashMulti(seed, column, value.toString());
    return seed;
}
