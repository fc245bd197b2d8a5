#include "cache/records/chat_message_data.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

#include <QJsonArray>

ColumnValues ChatMessageData::toColumns() const
{
    ColumnValues columns;
    columns.append({QStringLiteral("id"), StorageRules::stored(id)});
    columns.append({QStringLiteral("status"), StorageRules::stored(status)});
    columns.append({QStringLiteral("content"), StorageRules::stored(content)});
    columns.append({QStringLiteral("conversation"), StorageRules::stored(conversation)});
    columns.append({QStringLiteral("creator"), StorageRules::stored(creator)});
    columns.append({QStringLiteral("date"), StorageRules::stored(date)});
    if (updatedAt)
        columns.append({QStringLiteral("updated_at"), StorageRules::stored(*updatedAt)});
    if (parentMessage)
        columns.append({QStringLiteral("parent_message"), StorageRules::stored(*parentMessage)});
    columns.append({QStringLiteral("type"), StorageRules::stored(type)});
    columns.append({QStringLiteral("pending"), StorageRules::stored(pending)});
    return columns;
}

QJsonObject ChatMessageData::toJson(const ValueSerializer &serializer) const
{
    return {
        {QStringLiteral("id"), serializer.toJson(id)},
        {QStringLiteral("status"), serializer.toJson(qint64(EnumInfo::position(status)))},
        {QStringLiteral("content"), serializer.toJson(content)},
        {QStringLiteral("conversation"), serializer.toJson(conversation)},
        {QStringLiteral("creator"), serializer.toJson(creator)},
        {QStringLiteral("date"), serializer.toJson(date)},
        {QStringLiteral("updatedAt"), serializer.toJson(updatedAt)},
        {QStringLiteral("parentMessage"), serializer.toJson(parentMessage)},
        {QStringLiteral("type"), serializer.toJson(qint64(EnumInfo::position(type)))},
        {QStringLiteral("pending"), serializer.toJson(pending)},
    };
}

QString ChatMessageData::toString() const
{
    return PrintedForm::record(QStringLiteral("ChatMessageData"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("status"), PrintedForm::value(status)},
                                   {QStringLiteral("content"), PrintedForm::value(content)},
                                   {QStringLiteral("conversation"), PrintedForm::value(conversation)},
                                   {QStringLiteral("creator"), PrintedForm::value(creator)},
                                   {QStringLiteral("date"), PrintedForm::value(date)},
                                   {QStringLiteral("updatedAt"), PrintedForm::value(updatedAt)},
                                   {QStringLiteral("parentMessage"), PrintedForm::value(parentMessage)},
                                   {QStringLiteral("type"), PrintedForm::value(type)},
                                   {QStringLiteral("pending"), PrintedForm::value(pending)},
                               });
}

size_t qHash(const ChatMessageData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
