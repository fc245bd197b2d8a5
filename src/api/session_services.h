#pragma once

#include "api/desktop_notifications.h"
#include "api/live_channel.h"

#include <memory>

// The process-wide registration point of the services that a signed-in
// session starts: the live event channel and desktop notifications. Start-up
// registers them; used on the UI thread.
namespace SessionServices {

void setLiveChannel(std::shared_ptr<LiveChannel> channel);
void setDesktopNotifications(std::shared_ptr<DesktopNotifications> notifications);
// The registered instance; throws StateError when none is registered.
std::shared_ptr<LiveChannel> liveChannel();
std::shared_ptr<DesktopNotifications> desktopNotifications();

} // namespace SessionServices
