#pragma once

#include "cache/chat_message_repository.h"
#include "core/state_holder.h"
#include "state/chats/chats_event.h"
#include "state/chats/chats_state.h"
#include "state/chats/user_chat_list_model.h"

#include <algorithm>
#include <limits>

class RepositoryManager;

// The process-wide holder of the signed-in user's direct chats and of the number of
// chats waiting for a reply. The list comes from a live query of the cache; a fetch
// refreshes the cache from the service and decides the status and the end flag.
class ChatsBloc : public StateHolder<ChatsState, ChatsEvent> {
    Q_OBJECT
    Q_PROPERTY(UserChatListModel *usersChats READ usersChats CONSTANT)
    Q_PROPERTY(Enums::BlocStatus status READ status NOTIFY stateChanged)
    Q_PROPERTY(bool hasReachedMax READ hasReachedMax NOTIFY stateChanged)
    // An int for QML, which has no 64-bit integer; a badge never counts that far.
    Q_PROPERTY(int unreadCount READ unreadBadgeCount NOTIFY stateChanged)

public:
    // A service answer with fewer chats than this holds them all.
    static constexpr qsizetype pageSize = 30;

    explicit ChatsBloc(QObject *parent = nullptr);
    ChatsBloc(RepositoryManager &repositories, QObject *parent);

    UserChatListModel *usersChats() const { return m_model; }
    BlocStatus status() const { return state().status; }
    bool hasReachedMax() const { return state().hasReachedMax; }
    qint64 unreadCount() const { return state().unreadCount; }
    int unreadBadgeCount() const
    {
        return int(std::min<qint64>(unreadCount(), std::numeric_limits<int>::max()));
    }

    Q_INVOKABLE void fetch() { add(UserChatsFetched{}); }
    Q_INVOKABLE void watch() { add(WatchUserChats{}); }
    Q_INVOKABLE void restore() { add(RestoreUserChats{}); }

private:
    // A failed fetch publishes failure; nothing is written and nothing escapes.
    QCoro::Task<> fetchUserChats(UserChatsFetched event, Publisher publisher);
    // A failed delivery publishes failure and the follow goes on; a failure to start escapes.
    QCoro::Task<> watchUserChats(WatchUserChats event, Publisher publisher);
    QCoro::Task<> restoreState(RestoreUserChats event, Publisher publisher);

    ChatMessageRepository *m_messages;
    UserChatListModel *m_model;
};
