/*
 * Decides which chats wait for a reply, counts them, and derives new states from old ones.
 */
#include "state/chats/chats_state.h"

#include <algorithm>

bool ChatsState::waitsForReply(const UserChat &chat)
{
    const ChatMessageStatus status = chat.message.status;
    return chat.message.creator == chat.user.id &&
           (status == ChatMessageStatus::sent || status == ChatMessageStatus::delivered);
}

qint64 ChatsState::waitingIn(const QList<UserChat> &chats)
{
    return std::count_if(chats.cbegin(), chats.cend(), &ChatsState::waitsForReply);
}

ChatsState ChatsState::copyWith(Changes changes) const
{
    // An unset change keeps the current value, while a set false or 0 replaces it. The values
    // follow the order in which the fields are declared.
    return ChatsState{changes.status.value_or(status), changes.usersChats.value_or(usersChats),
                      changes.hasReachedMax.value_or(hasReachedMax),
                      changes.unreadCount.value_or(unreadCount)};
}
