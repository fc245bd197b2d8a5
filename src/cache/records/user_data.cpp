#include "cache/records/user_data.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

#include <QJsonArray>

ColumnValues UserData::toColumns() const
{
    ColumnValues columns;
    columns.append({QStringLiteral("id"), StorageRules::stored(id)});
    columns.append({QStringLiteral("name"), StorageRules::stored(name)});
    columns.append({QStringLiteral("username"), StorageRules::stored(username)});
    columns.append({QStringLiteral("thumb"), StorageRules::stored(thumb)});
    columns.append({QStringLiteral("image"), StorageRules::stored(image)});
    columns.append({QStringLiteral("last_updated"), StorageRules::stored(lastUpdated)});
    columns.append({QStringLiteral("subscription_status"), StorageRules::stored(subscriptionStatus)});
    return columns;
}

QJsonObject UserData::toJson(const ValueSerializer &serializer) const
{
    return {
        {QStringLiteral("id"), serializer.toJson(id)},
        {QStringLiteral("name"), serializer.toJson(name)},
        {QStringLiteral("username"), serializer.toJson(username)},
        {QStringLiteral("thumb"), serializer.toJson(thumb)},
        {QStringLiteral("image"), serializer.toJson(image)},
        {QStringLiteral("lastUpdated"), serializer.toJson(lastUpdated)},
        {QStringLiteral("subscriptionStatus"),
         serializer.toJson(qint64(EnumInfo::position(subscriptionStatus)))},
    };
}

QString UserData::toString() const
{
    return PrintedForm::record(
        QStringLiteral("UserData"),
        {
            {QStringLiteral("id"), PrintedForm::value(id)},
            {QStringLiteral("name"), PrintedForm::value(name)},
            {QStringLiteral("username"), PrintedForm::value(username)},
            {QStringLiteral("thumb"), PrintedForm::value(thumb)},
            {QStringLiteral("image"), PrintedForm::value(image)},
            {QStringLiteral("lastUpdated"), PrintedForm::value(lastUpdated)},
            {QStringLiteral("subscriptionStatus"), PrintedForm::value(subscriptionStatus)},
        });
}

size_t qHash(const UserData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
