#pragma once

#include "cache/records/chat_message_with_user.h"
#include "state/record_list_model.h"

#include <QHash>

// One row per message with its author.
class ChatMessageListModel : public RecordListModel {
    Q_OBJECT

public:
    enum Roles {
        // The message's id (a client-made id until the service confirms it).
        IdRole = Qt::UserRole + 1,
        // ChatMessageStatus.
        StatusRole,
        ContentRole,
        // The author's user id.
        CreatorRole,
        // The message's date as a local QDateTime.
        DateRole,
        // ChatMessageType.
        TypeRole,
        // The author's row as a map ("id", "name", "username", "thumb", ...).
        AuthorRole,
        // True while the message waits for the service to confirm it (the clock icon).
        PendingRole,
    };
    Q_ENUM(Roles)

    explicit ChatMessageListModel(QObject *parent = nullptr);

    // A message equal to the one shown under its id keeps its row as it is, so a
    // page costs the building of its own rows only.
    void setMessages(const QList<ChatMessageWithUser> &messages);

private:
    static Row rowOf(const ChatMessageWithUser &item);

    struct Shown {
        ChatMessageWithUser item;
        Row row;
    };
    QHash<QString, Shown> m_shown;
};
