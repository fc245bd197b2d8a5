/*
 * Turns a LAN session state and a match id into everything a view displays. LanPanelLook::of()
 * first works out the flags, then hands the half-filled look to subtitleOf() and actionOf(), which
 * read those flags rather than deriving them again. Nothing is kept between calls, so a new state
 * or language needs a new look.
 */
#include "ui/lan/lan_panel_look.h"

#include "i18n/translation_provider.h"

namespace {

QString text(const QString &key, const QVariantMap &values = {})
{
    return TranslationProvider::instance().text(key, values);
}

// The order of the tests sets the priority: a session of another match hides all its details, and
// an error is reported only when nothing is connected or in progress.
QString subtitleOf(const LanSessionState &state, const LanPanelLook &look)
{
    if (look.otherMatch)
        return text(QStringLiteral("LAN.STATUS.IN_USE"));
    if (look.thisMatch && look.connected)
        return text(QStringLiteral("LAN.ASSIGNED_IP"),
                    {{QStringLiteral("ip"), state.ip.value_or(text(QStringLiteral("LAN.LOADING")))}});
    if (look.inProgress)
        return state.statusMessage.value_or(text(QStringLiteral("LAN.STATUS.CONNECTING")));
    // A failed attempt passes through `error` to `disconnected` at once; its
    // reason stays in `error` until the next attempt and is shown until then.
    const bool failed =
        state.state == LanConnectionState::error ||
        (state.state == LanConnectionState::disconnected && !state.error.value_or(QString()).isEmpty());
    if (failed)
        return text(QStringLiteral("LAN.STATUS.ERROR")) + QStringLiteral(": ") +
               text(state.error.value_or(QString()));
    return text(QStringLiteral("LAN.STATUS.DISCONNECTED"));
}

LanPanelLook::Action actionOf(const LanPanelLook &look)
{
    if (look.otherMatch)
        return LanPanelLook::Action::start;
    // Tested before inProgress, so that a disconnect under way can never be offered as something
    // to cancel.
    if (look.disconnecting)
        return LanPanelLook::Action::busy;
    if (look.inProgress)
        return LanPanelLook::Action::cancel;
    if (look.connected)
        return LanPanelLook::Action::disconnect;
    return LanPanelLook::Action::start;
}

} // namespace

LanPanelLook LanPanelLook::of(const LanSessionState &state, const QString &matchId)
{
    LanPanelLook look;
    look.connected = state.connected();
    look.inProgress = state.inProgress();
    look.disconnecting = state.state == LanConnectionState::disconnecting;
    look.inMenu = state.state != LanConnectionState::disconnected && state.state != LanConnectionState::error;
    const bool sameMatch = state.matchId.value_or(QString()) == matchId;
    // With matchId "7" and an active session for "9", otherMatch is true and thisMatch false:
    // grey, without a button. With an empty matchId otherMatch is never true, and any active
    // session counts as this one.
    look.otherMatch = !matchId.isEmpty() && state.active() && !sameMatch;
    look.thisMatch = state.active() && (matchId.isEmpty() || sameMatch);
    look.tone =
        look.otherMatch ? Tone::grey : (look.thisMatch && look.connected ? Tone::green : Tone::purple);
    // The flags above must be set by now; subtitleOf() would otherwise read their defaults and
    // report a disconnected session.
    look.subtitle = subtitleOf(state, look);
    look.showsButton = !look.otherMatch;
    look.showsCopy = look.thisMatch && look.connected && state.ip.has_value();
    look.action = actionOf(look);
    look.progressText = text(look.disconnecting ? QStringLiteral("LAN.STATUS.DISCONNECTING")
                                                : QStringLiteral("LAN.STATUS.CONNECTING"));
    look.tooltip = look.inProgress ? look.progressText : text(QStringLiteral("LAN.VIRTUAL_LAN"));
    return look;
}
