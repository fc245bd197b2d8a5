/*
 * Renders the message state as a line of text and derives changed copies of it.
 */
#include "state/chats/message_state.h"

QString MessageState::toString() const
{
    return QStringLiteral("MessagesState { status: %1, hasReachedMax: %2, messages: %3 }")
        .arg(EnumInfo::text(status), hasReachedMax ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(roomMessages.size());
}

MessageState MessageState::copyWith(Changes changes) const
{
    // Fields without a change keep their value. The arguments are positional, so they must keep
    // the order of the field declarations.
    return MessageState{changes.status.value_or(status), changes.unreadUserChats.value_or(unreadUserChats),
                        changes.roomMessages.value_or(roomMessages), changes.limit.value_or(limit),
                        changes.hasReachedMax.value_or(hasReachedMax)};
}
