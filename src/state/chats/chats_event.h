#pragma once

// The events of ChatsBloc.
struct ChatsEvent {};

// Refreshes the direct chats from the service into the cache.
struct UserChatsFetched : ChatsEvent {};

// Follows the cached direct chats; a new one replaces the previous follow.
struct WatchUserChats : ChatsEvent {};

struct RestoreUserChats : ChatsEvent {};
