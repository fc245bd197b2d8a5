#include "cache/records/notification_data.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

#include <QJsonArray>

ColumnValues NotificationData::toColumns() const
{
    ColumnValues columns;
    columns.append({QStringLiteral("id"), StorageRules::stored(id)});
    columns.append({QStringLiteral("type"), StorageRules::stored(type)});
    columns.append({QStringLiteral("title"), StorageRules::stored(title)});
    if (thumb)
        columns.append({QStringLiteral("thumb"), StorageRules::stored(*thumb)});
    if (sender)
        columns.append({QStringLiteral("sender"), StorageRules::stored(*sender)});
    columns.append({QStringLiteral("path"), StorageRules::stored(path)});
    columns.append({QStringLiteral("read"), StorageRules::stored(read)});
    columns.append({QStringLiteral("date"), StorageRules::stored(date)});
    columns.append({QStringLiteral("created_at"), StorageRules::stored(createdAt)});
    return columns;
}

QJsonObject NotificationData::toJson(const ValueSerializer &serializer) const
{
    return {
        {QStringLiteral("id"), serializer.toJson(id)},
        {QStringLiteral("type"), serializer.toJson(qint64(EnumInfo::position(type)))},
        {QStringLiteral("title"), serializer.toJson(title)},
        {QStringLiteral("thumb"), serializer.toJson(thumb)},
        {QStringLiteral("sender"), serializer.toJson(sender)},
        {QStringLiteral("path"), serializer.toJson(path)},
        {QStringLiteral("read"), serializer.toJson(read)},
        {QStringLiteral("date"), serializer.toJson(date)},
        {QStringLiteral("createdAt"), serializer.toJson(createdAt)},
    };
}

QString NotificationData::toString() const
{
    return PrintedForm::record(QStringLiteral("NotificationData"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("type"), PrintedForm::value(type)},
                                   {QStringLiteral("title"), PrintedForm::value(title)},
                                   {QStringLiteral("thumb"), PrintedForm::value(thumb)},
                                   {QStringLiteral("sender"), PrintedForm::value(sender)},
                                   {QStringLiteral("path"), PrintedForm::value(path)},
                                   {QStringLiteral("read"), PrintedForm::value(read)},
                                   {QStringLiteral("date"), PrintedForm::value(date)},
                                   {QStringLiteral("createdAt"), PrintedForm::value(createdAt)},
                               });
}

size_t qHash(const NotificationData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
