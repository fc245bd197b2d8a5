#include "cache/records/chat_message_companion.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

ChatMessageCompanion ChatMessageCompanion::insert(QString id, ChatMessageStatus status, QString content,
                                                  QString conversation, QString creator, Moment date,
                                                  ChatMessageType type,
                                                  Value<std::optional<Moment>> updatedAt,
                                                  Value<std::optional<QString>> parentMessage,
                                                  Value<bool> pending, Value<qint64> rowid)
{
    return ChatMessageCompanion{
        .id = std::move(id),
        .status = std::move(status),
        .content = std::move(content),
        .conversation = std::move(conversation),
        .creator = std::move(creator),
        .date = std::move(date),
        .updatedAt = std::move(updatedAt),
        .parentMessage = std::move(parentMessage),
        .type = std::move(type),
        .pending = std::move(pending),
        .rowid = std::move(rowid),
    };
}

ColumnValues ChatMessageCompanion::toColumns() const
{
    ColumnValues columns;
    if (id.present())
        columns.append({QStringLiteral("id"), StorageRules::stored(id.value())});
    if (status.present())
        columns.append({QStringLiteral("status"), StorageRules::stored(status.value())});
    if (content.present())
        columns.append({QStringLiteral("content"), StorageRules::stored(content.value())});
    if (conversation.present())
        columns.append({QStringLiteral("conversation"), StorageRules::stored(conversation.value())});
    if (creator.present())
        columns.append({QStringLiteral("creator"), StorageRules::stored(creator.value())});
    if (date.present())
        columns.append({QStringLiteral("date"), StorageRules::stored(date.value())});
    if (updatedAt.present())
        columns.append({QStringLiteral("updated_at"), StorageRules::stored(updatedAt.value())});
    if (parentMessage.present())
        columns.append({QStringLiteral("parent_message"), StorageRules::stored(parentMessage.value())});
    if (type.present())
        columns.append({QStringLiteral("type"), StorageRules::stored(type.value())});
    if (pending.present())
        columns.append({QStringLiteral("pending"), StorageRules::stored(pending.value())});
    if (rowid.present())
        columns.append({QStringLiteral("rowid"), rowid.value()});
    return columns;
}

QString ChatMessageCompanion::toString() const
{
    return PrintedForm::record(QStringLiteral("ChatMessageCompanion"),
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
                                   {QStringLiteral("rowid"), PrintedForm::value(rowid)},
                               });
}

size_t qHash(const ChatMessageCompanion &record, size_t seed)
{
    for (const auto &[column, value] : record.toColumns())
        seed = qHashMulti(seed, column, value.toString());
    return seed;
}
