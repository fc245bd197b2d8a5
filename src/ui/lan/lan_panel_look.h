#pragma once

#include "lan/lan_session_state.h"

#include <QString>

// What the LAN views show for one session state: the match-room panel of one
// match (`matchId` set) and the side menu's entry (`matchId` empty). Texts are
// translated with the current language.
struct LanPanelLook {
    enum class Tone { grey, green, purple };
    // The panel's main button: start, disconnect a running session, give up a
    // start in progress, or a disabled ring while a disconnect runs.
    enum class Action { start, disconnect, cancel, busy };

    bool otherMatch = false;
    bool thisMatch = false;
    bool connected = false;
    bool inProgress = false;
    bool disconnecting = false;
    // The side menu shows its entry unless the session is down.
    bool inMenu = false;
    Tone tone = Tone::purple;
    QString subtitle;
    bool showsButton = true;
    bool showsCopy = false;
    Action action = Action::start;
    // The side menu's progress line and the collapsed badge's tooltip.
    QString progressText;
    QString tooltip;

    static LanPanelLook of(const LanSessionState &state, const QString &matchId);
};
