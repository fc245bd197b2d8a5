#pragma once

#include "cache/chat_message_repository.h"
#include "cache/conversation_repository.h"
#include "core/state_holder.h"
#include "state/chats/chat_message_list_model.h"
#include "state/chats/message_event.h"
#include "state/chats/message_state.h"

class RepositoryManager;

// The messages of one conversation, newest first, as a live query of the cache whose
// row limit grows by 50 with every older page that arrives. The process-wide instance
// serves the match room; each open direct chat has its own, closed with its view.
class MessageBloc : public StateHolder<MessageState, MessageEvent> {
    Q_OBJECT
    Q_PROPERTY(Enums::BlocStatus status READ status NOTIFY stateChanged)
    Q_PROPERTY(qint64 unreadUserChats READ unreadUserChats NOTIFY stateChanged)
    Q_PROPERTY(ChatMessageListModel *roomMessages READ roomMessages CONSTANT)
    Q_PROPERTY(qint64 limit READ limit NOTIFY stateChanged)
    Q_PROPERTY(bool hasReachedMax READ hasReachedMax NOTIFY stateChanged)

public:
    // How many more rows the live query shows for every older page.
    static constexpr qint64 pageSize = 50;

    explicit MessageBloc(QObject *parent = nullptr);
    MessageBloc(RepositoryManager &repositories, QObject *parent);

    BlocStatus status() const { return state().status; }
    qint64 unreadUserChats() const { return state().unreadUserChats; }
    ChatMessageListModel *roomMessages() const { return m_model; }
    qint64 limit() const { return state().limit; }
    bool hasReachedMax() const { return state().hasReachedMax; }

    Q_INVOKABLE void fetch(const QString &room, Enums::ChatMessageType type)
    {
        add(MessageFetched{{}, room, type});
    }
    // A limit of 0 or less follows with the state's limit.
    Q_INVOKABLE void watch(const QString &room, qint64 limit = 0);
    Q_INVOKABLE void updateUnreadUserChatCount(qint64 count) { add(UpdateUnreadUserChatCount{{}, count}); }
    Q_INVOKABLE void restore() { add(RestoreState{}); }

private:
    // A failed page publishes failure and keeps the list; nothing escapes.
    QCoro::Task<> fetchRoomMessages(MessageFetched event, Publisher publisher);
    // A failed delivery publishes failure and the follow goes on; a failure to start escapes.
    QCoro::Task<> watchRoomMessages(WatchRoomMessages event, Publisher publisher);
    QCoro::Task<> updateUnreadCount(UpdateUnreadUserChatCount event, Publisher publisher);
    QCoro::Task<> restoreState(RestoreState event, Publisher publisher);

    ChatMessageRepository *m_messages;
    ConversationRepository *m_conversations;
    ChatMessageListModel *m_model;
    // The list the model shows.
    SharedRecords<ChatMessageWithUser> m_shownMessages;
    // Counts the resets: a follow started before the last one no longer fills the list,
    // so the next room starts from its own messages.
    std::shared_ptr<quint64> m_resets = std::make_shared<quint64>(0);
};
