#include "cache/records/notifications_config_data.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

#include <QJsonArray>

ColumnValues NotificationsConfigData::toColumns() const
{
    ColumnValues columns;
    columns.append({QStringLiteral("origin"), StorageRules::stored(origin)});
    columns.append({QStringLiteral("type"), StorageRules::stored(type)});
    columns.append({QStringLiteral("status"), StorageRules::stored(status)});
    if (changeAt)
        columns.append({QStringLiteral("change_at"), StorageRules::stored(*changeAt)});
    return columns;
}

QJsonObject NotificationsConfigData::toJson(const ValueSerializer &serializer) const
{
    return {
        {QStringLiteral("origin"), serializer.toJson(origin)},
        {QStringLiteral("type"), serializer.toJson(qint64(EnumInfo::position(type)))},
        {QStringLiteral("status"), serializer.toJson(qint64(EnumInfo::position(status)))},
        {QStringLiteral("changeAt"), serializer.toJson(changeAt)},
    };
}

QString NotificationsConfigData::toString() const
{
    return PrintedForm::record(QStringLiteral("NotificationsConfigData"),
                               {
                                   {QStringLiteral("origin"), PrintedForm::value(origin)},
                                   {QStringLiteral("type"), PrintedForm::value(type)},
                                   {QStringLiteral("status"), PrintedForm::value(status)},
                                   {QStringLiteral("changeAt"), PrintedForm::value(changeAt)},
                               });
}

size_t qHash(const NotificationsConfigData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
