/*
 * Turns a list of messages with their authors into model rows. setMessages() builds the rows in
 * the order given, takes unchanged ones from the m_shown cache and leaves the others to rowOf(),
 * then hands the result to setRows().
 */
#include "state/chats/chat_message_list_model.h"

#include "models/shown_text.h"

#include <QDateTime>

ChatMessageListModel::ChatMessageListModel(QObject *parent)
    : RecordListModel({"messageId", "status", "content", "creator", "date", "type", "author", "pending"},
                      parent)
{
}

void ChatMessageListModel::setMessages(const QList<ChatMessageWithUser> &messages)
{
    QList<Row> rows;
    rows.reserve(messages.size());
    QHash<QString, Shown> shown;
    shown.reserve(messages.size());
    for (const ChatMessageWithUser &item : messages) {
        const auto before = m_shown.constFind(item.message.id);
        // The author is compared too, since a changed name or picture must rebuild the row of an
        // unchanged message.
        const bool same = before != m_shown.cend() && before->item.message == item.message &&
                          before->item.user == item.user;
        const Row row = same ? before->row : rowOf(item);
        rows << row;
        shown.insert(item.message.id, Shown{item, row});
    }
    // Replaced, not merged, so messages that left the list also leave the cache.
    m_shown = std::move(shown);
    setRows(std::move(rows));
}

RecordListModel::Row ChatMessageListModel::rowOf(const ChatMessageWithUser &item)
{
    const ChatMessageData &message = item.message;
    // The values stand in the order of the names given to the constructor.
    return Row{message.id,
               QVariant::fromValue(message.status),
               message.content,
               message.creator,
               QDateTime::fromMSecsSinceEpoch(message.date.millisecondsSinceEpoch()),
               QVariant::fromValue(message.type),
               ShownText::userFields(item.user.toJson().toVariantMap()),
               message.pending};
}
