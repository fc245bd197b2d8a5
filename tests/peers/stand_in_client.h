#pragma once

#include "peers/devserver_process.h"

#include <QString>

// What a client needs to run against a started stand-in: a configuration file
// that points at it, and a demo user's session stored as a sign-in stores it.
// Each returns an empty text on success, else what went wrong.
namespace StandInClient {

// liveRoomUrl is the room server's address ("LIVEKIT_URL"); empty when the run joins no room.
// serviceUrl, when given, is where the client reaches the stand-in instead of its
// own address (a relay in front of it).
QString writeConfiguration(const DevserverProcess &service, const QString &path, const QString &rawgApiKey,
                           const QString &liveRoomUrl = {}, const QString &serviceUrl = {});
QString storeSession(DevserverProcess &service, const QString &username);

} // namespace StandInClient
