#include "state/chats/chat_message_list_model.h"

#include <QDateTime>

ChatMessageListModel::ChatMessageListModel(QObject *parent)
    : RecordListModel({"messageId", "status", "content", "creator", "date", "type", "author", "pending"}, parent)
{
}

void ChatMessageListModel::setMessages(const QList<ChatMessageWithUser> &messages)
{
    QList<Row> rows;
    rows.reserve(messages.size());
    for (const ChatMessageWithUser &item : messages) {
        const ChatMessageData &message = item.message;
        rows << Row{message.id,
                    QVariant::fromValue(message.status),
                    message.content,
                    message.creator,
                    QDateTime::fromMSecsSinceEpoch(message.date.millisecondsSinceEpoch()),
                    QVariant::fromValue(message.type),
                    item.user.toJson().toVariantMap(),
                    message.pending};
    }
    setRows(std::move(rows));
}
