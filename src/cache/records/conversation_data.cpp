#include "cache/records/conversation_data.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

#include <QJsonArray>

ColumnValues ConversationData::toColumns() const
{
    ColumnValues columns;
    columns.append({QStringLiteral("id"), StorageRules::stored(id)});
    columns.append({QStringLiteral("unread_count"), StorageRules::stored(unreadCount)});
    columns.append({QStringLiteral("has_reached_end"), StorageRules::stored(hasReachedEnd)});
    return columns;
}

QJsonObject ConversationData::toJson(const ValueSerializer &serializer) const
{
    return {
        {QStringLiteral("id"), serializer.toJson(id)},
        {QStringLiteral("unreadCount"), serializer.toJson(unreadCount)},
        {QStringLiteral("hasReachedEnd"), serializer.toJson(hasReachedEnd)},
    };
}

QString ConversationData::toString() const
{
    return PrintedForm::record(QStringLiteral("ConversationData"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("unreadCount"), PrintedForm::value(unreadCount)},
                                   {QStringLiteral("hasReachedEnd"), PrintedForm::value(hasReachedEnd)},
                               });
}

size_t qHash(const ConversationData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
