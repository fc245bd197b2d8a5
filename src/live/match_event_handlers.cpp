/*
 * Handles incoming match events by parsing the JSON payload and passing it to the match
 * repository, the bus or the desktop notifications, all reached through the owning SocketsService.
 * The handlers keep no state of their own. Notifications are started without waiting for them, so
 * loading a picture does not hold up a handler. The shell is used only by removeFromMatch, after
 * the cached match is gone.
 */
#include "live/match_event_handlers.h"

#include "cache/records/match_converter.h"
#include "cache/repository_manager.h"
#include "core/strict_json.h"
#include "live/live_payload.h"
#include "live/live_shell_hooks.h"
#include "live/local_notifications_service.h"
#include "live/sockets_service.h"
#include "models/match.h"

#include <QPointer>

MatchEventHandlers::MatchEventHandlers(SocketsService &service)
    : m_service(service)
{
}

QCoro::Task<> MatchEventHandlers::storeUpdatedMatch(QJsonValue payload)
{
    co_await m_service.repositories().match.createOrUpdateMatch(matchToCompanion(Match::fromJson(payload)));
}

QCoro::Task<> MatchEventHandlers::publishPlayerLeft(QJsonValue payload)
{
    // The payload is nested under "resp" here, whereas match:invitation is published bare;
    // subscribers must read each accordingly.
    m_service.publish(QStringLiteral("match:player_left_match"),
                      QVariantMap{{QStringLiteral("resp"), variantOf(payload)}});
    // Nothing is awaited; this statement is what makes the function a coroutine.
    co_return;
}

QCoro::Task<> MatchEventHandlers::joinNewPlayer(QJsonValue payload)
{
    const QJsonObject joined = StrictJson::toObject(payload, QStringLiteral("match:new_player_to_match"));
    co_await m_service.repositories().match.joinUser(
        StrictJson::requireString(joined, QStringLiteral("match")),
        StrictJson::requireString(joined, QStringLiteral("user")));
}

QCoro::Task<> MatchEventHandlers::notifyInvitation(QJsonValue payload)
{
    // The bus gets the payload before it is parsed into an Invitation.
    m_service.publish(QStringLiteral("match:invitation"), variantOf(payload));
    QCoro::connect(m_service.notifications().displayInvitation(Invitation::fromJson(payload)), &m_service,
                   [] {});
    co_return;
}

QCoro::Task<> MatchEventHandlers::startMatch(QJsonValue payload)
{
    const MatchReady ready = MatchReady::fromJson(payload);
    // The notification task runs to its first wait and then continues on its own, while the status
    // update goes ahead.
    QCoro::connect(m_service.notifications().displayMatchReady(ready), &m_service, [] {});
    co_await m_service.repositories().match.updateMatchStatus(ready.match, MatchStatus::running);
}

QCoro::Task<> MatchEventHandlers::cancelMatch(QJsonValue payload)
{
    // The payload is the bare match id, not an object.
    co_await m_service.repositories().match.updateMatchStatus(
        StrictJson::toString(payload, QStringLiteral("match id")), MatchStatus::cancelled);
}

// Only a user who is looking at the match hears of the removal.
QCoro::Task<> MatchEventHandlers::removeFromMatch(QJsonValue payload)
{
    QPointer<SocketsService> self(&m_service);
    const QString matchId = StrictJson::toString(payload, QStringLiteral("match id"));
    co_await m_service.repositories().match.deleteMatch(matchId);
    // self must be tested first, because m_service dangles once the channel is gone. The shell and
    // the selected-match callback may both be unset.
    if (!self || !m_service.m_shell || !m_service.m_selectedMatchId ||
        m_service.m_selectedMatchId() != matchId)
        co_return;
    m_service.m_shell->showErrorToast(QStringLiteral("MATCH.REMOVED_FROM_MATCH"), 3000);
    m_service.m_shell->goToLocation(QStringLiteral("/matches"), {});
}
