#pragma once

#include <exception>

class PlatformGamesBloc;

// What a signed-in session sets going once its profile is known.
namespace SessionLoads {

// Starts the notification and chat-list live queries, and the first loads of
// those holders while they are still initial and of the platform list while it
// is empty.
void start(PlatformGamesBloc &platformGames);
// The service refused the session's token (401, 403): the client signs out.
bool refusesSession(const std::exception_ptr &error);

} // namespace SessionLoads
