#pragma once

#include <QCoroTask>

// Desktop notifications as the services that start them see them. The
// notification class of the live layer implements it and registers itself in
// SessionServices.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    // Sets up the notification client; a failure of that set-up ends the call
    // with it (an unreachable notification server does not).
    virtual QCoro::Task<> initialize() = 0;
};
