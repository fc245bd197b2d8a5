#pragma once

#include "cache/records/chat_message_data.h"
#include "cache/records/user_data.h"

// A message row with its author's row, for a room's message list.
struct ChatMessageWithUser {
    ChatMessageData message;
    UserData user;
};
