/*
 * Keeps the live channel and the desktop notifications in two static slots, empty until a setter
 * fills them. Setting null empties a slot again, and its getter then throws. Getters share
 * ownership, so an instance already handed out survives its replacement.
 */
#include "api/session_services.h"

#include "core/failures.h"

namespace {

// Returned by reference, so that setter and getter work on the same pointer.
std::shared_ptr<LiveChannel> &channelSlot()
{
    static std::shared_ptr<LiveChannel> channel;
    return channel;
}

std::shared_ptr<DesktopNotifications> &notificationsSlot()
{
    static std::shared_ptr<DesktopNotifications> notifications;
    return notifications;
}

} // namespace

namespace SessionServices {

void setLiveChannel(std::shared_ptr<LiveChannel> channel)
{
    channelSlot() = std::move(channel);
}

void setDesktopNotifications(std::shared_ptr<DesktopNotifications> notifications)
{
    notificationsSlot() = std::move(notifications);
}

std::shared_ptr<LiveChannel> liveChannel()
{
    if (!channelSlot())
        throw StateError(QStringLiteral("No live event channel is registered"));
    return channelSlot();
}

std::shared_ptr<DesktopNotifications> desktopNotifications()
{
    if (!notificationsSlot())
        throw StateError(QStringLiteral("No desktop notification service is registered"));
    return notificationsSlot();
}

} // namespace SessionServices
