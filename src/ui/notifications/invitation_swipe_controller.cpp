/*
 * Hides a notification card before its deletion is confirmed and brings it back on a refusal.
 * m_away is the whole state: swiped() sets it, and a matching refusal or a new id clears it.
 */
#include "ui/notifications/invitation_swipe_controller.h"

#include "i18n/translation_provider.h"
#include "live/sockets_service.h"
#include "shell/service_locator.h"
#include "ui/components/toasts.h"
#include "ui/connections/invoke_live_command.h"

using namespace Qt::StringLiterals;

InvitationSwipeController::InvitationSwipeController(QObject *parent)
    : QObject(parent)
{
    // Without a channel no refusal can arrive, and a swiped card stays away until the id changes.
    if (auto *channel = ServiceLocator::instance().find<SocketsService>())
        connect(channel, &SocketsService::notificationDeletionRefused, this,
                &InvitationSwipeController::refused);
}

void InvitationSwipeController::setNotificationId(const QString &notificationId)
{
    if (notificationId == m_notificationId)
        return;
    m_notificationId = notificationId;
    setAway(false);
    emit notificationIdChanged();
}

void InvitationSwipeController::swiped()
{
    if (m_away || m_notificationId.isEmpty())
        return;
    // Set before the command goes out, because refused() ignores any refusal while the card is not
    // away.
    setAway(true);
    liveCommands().deleteNotification(m_notificationId);
}

void InvitationSwipeController::refused(const QString &notificationId)
{
    // Each controller hears the refusals for all notifications, so the id decides whose card
    // returns.
    if (!m_away || notificationId != m_notificationId)
        return;
    setAway(false);
    Toasts::instance().show(Toasts::Error,
                            TranslationProvider::instance().text(u"NOTIFICATIONS.DELETE_FAILED"_s),
                            Toasts::apiErrorDurationMs);
}

void InvitationSwipeController::setAway(bool away)
{
    if (away == m_away)
        return;
    m_away = away;
    emit awayChanged();
}
