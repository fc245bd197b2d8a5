#include "cache/records/friendship_data.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

#include <QJsonArray>

ColumnValues FriendshipData::toColumns() const
{
    ColumnValues columns;
    columns.append({QStringLiteral("id"), StorageRules::stored(id)});
    columns.append({QStringLiteral("user"), StorageRules::stored(user)});
    columns.append({QStringLiteral("status"), StorageRules::stored(status)});
    columns.append({QStringLiteral("created_at"), StorageRules::stored(createdAt)});
    columns.append({QStringLiteral("last_updated"), StorageRules::stored(lastUpdated)});
    return columns;
}

QJsonObject FriendshipData::toJson(const ValueSerializer &serializer) const
{
    return {
        {QStringLiteral("id"), serializer.toJson(id)},
        {QStringLiteral("user"), serializer.toJson(user)},
        {QStringLiteral("status"), serializer.toJson(qint64(EnumInfo::position(status)))},
        {QStringLiteral("createdAt"), serializer.toJson(createdAt)},
        {QStringLiteral("lastUpdated"), serializer.toJson(lastUpdated)},
    };
}

QString FriendshipData::toString() const
{
    return PrintedForm::record(QStringLiteral("FriendshipData"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("user"), PrintedForm::value(user)},
                                   {QStringLiteral("status"), PrintedForm::value(status)},
                                   {QStringLiteral("createdAt"), PrintedForm::value(createdAt)},
                                   {QStringLiteral("lastUpdated"), PrintedForm::value(lastUpdated)},
                               });
}

size_t qHash(const FriendshipData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
