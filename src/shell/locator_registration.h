#pragma once

class SocketsService;

// The registrations of the shared instances, in the order start-up makes them.
// The voice-room and media-settings holders join `serviceLocatorInit` when
// those features land.

// The state holders, each created on its first request.
void serviceLocatorInit();
// The match form's two small holders.
void cubitServiceLocatorInit();
// The live event channel and the LAN driver; a type that is already
// registered is skipped, so a test may register its own driver first.
void servicesLocatorInit();

// The locator's live event channel.
SocketsService &backgroundService();
