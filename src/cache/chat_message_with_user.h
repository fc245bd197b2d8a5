#pragma once

#include "cache/chat_message_data.h"
#include "cache/user_data.h"

// A message row with its author's row, for a room's message list.
struct ChatMessageWithUser {
    ChatMessageData message;
    UserData user;
};
