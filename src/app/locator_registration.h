#pragma once

#include <memory>

class DesktopUpdaterController;

// The registrations of the shared instances, in the order start-up makes them.

// The state holders, each created on its first request.
void serviceLocatorInit();
// The match form's two small holders.
void cubitServiceLocatorInit();
// The camera and microphone source, the voice room's client factory, the
// live event channel and the LAN driver; a type that is already registered is
// skipped, so a test may register its own source, factory or driver first.
void servicesLocatorInit();

// The one update controller, when start-up could make one.
void updaterLocatorInit(std::shared_ptr<DesktopUpdaterController> controller);
