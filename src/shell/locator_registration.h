#pragma once

#include <memory>

class DesktopUpdaterController;
class SocketsService;

// The registrations of the shared instances, in the order start-up makes them.
// The voice-room and virtual-LAN holders and the LAN driver join
// `serviceLocatorInit` and `servicesLocatorInit` when those features land.

// The state holders, each created on its first request.
void serviceLocatorInit();
// The match form's two small holders.
void cubitServiceLocatorInit();
// The camera and microphone source and the live event channel; a type that is
// already registered is skipped (a journey brings its own device source).
void servicesLocatorInit();

// The one update controller, when start-up could make one.
void updaterLocatorInit(std::shared_ptr<DesktopUpdaterController> controller);

// The locator's live event channel.
SocketsService &backgroundService();
