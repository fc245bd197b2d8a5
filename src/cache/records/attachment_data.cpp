#include "cache/records/attachment_data.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

#include <QJsonArray>

ColumnValues AttachmentData::toColumns() const
{
    ColumnValues columns;
    columns.append({QStringLiteral("id"), StorageRules::stored(id)});
    columns.append({QStringLiteral("message"), StorageRules::stored(message)});
    if (thumb)
        columns.append({QStringLiteral("thumb"), StorageRules::stored(*thumb)});
    columns.append({QStringLiteral("file"), StorageRules::stored(file)});
    columns.append({QStringLiteral("type"), StorageRules::stored(type)});
    columns.append({QStringLiteral("created_at"), StorageRules::stored(createdAt)});
    if (updatedAt)
        columns.append({QStringLiteral("updated_at"), StorageRules::stored(*updatedAt)});
    return columns;
}

QJsonObject AttachmentData::toJson(const ValueSerializer &serializer) const
{
    return {
        {QStringLiteral("id"), serializer.toJson(id)},
        {QStringLiteral("message"), serializer.toJson(message)},
        {QStringLiteral("thumb"), serializer.toJson(thumb)},
        {QStringLiteral("file"), serializer.toJson(file)},
        {QStringLiteral("type"), serializer.toJson(qint64(EnumInfo::position(type)))},
        {QStringLiteral("createdAt"), serializer.toJson(createdAt)},
        {QStringLiteral("updatedAt"), serializer.toJson(updatedAt)},
    };
}

QString AttachmentData::toString() const
{
    return PrintedForm::record(QStringLiteral("AttachmentData"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("message"), PrintedForm::value(message)},
                                   {QStringLiteral("thumb"), PrintedForm::value(thumb)},
                                   {QStringLiteral("file"), PrintedForm::value(file)},
                                   {QStringLiteral("type"), PrintedForm::value(type)},
                                   {QStringLiteral("createdAt"), PrintedForm::value(createdAt)},
                                   {QStringLiteral("updatedAt"), PrintedForm::value(updatedAt)},
                               });
}

size_t qHash(const AttachmentData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
