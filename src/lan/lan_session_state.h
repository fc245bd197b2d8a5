#pragma once

#include "lan/lan_connection_state.h"
#include "lan/netbird_peer_info.h"

#include <QList>
#include <QString>

#include <optional>

// The virtual LAN as the screens see it; compared by value over all six fields.
struct LanSessionState {
    LanConnectionState state = LanConnectionState::disconnected;
    std::optional<QString> ip;
    QList<NetbirdPeerInfo> peers;
    // The translation key of the last failure: the views show it in the
    // client's language of the moment, and follow a change of language.
    std::optional<QString> error;
    std::optional<QString> matchId;
    std::optional<QString> statusMessage;

    // A copy with a new state; an argument that is none keeps the old value,
    // so only the return to the initial state clears a field.
    struct Changes {
        std::optional<QString> ip{};
        std::optional<QList<NetbirdPeerInfo>> peers{};
        std::optional<QString> error{};
        std::optional<QString> matchId{};
        std::optional<QString> statusMessage{};
    };
    LanSessionState copyWith(LanConnectionState newState) const;
    LanSessionState copyWith(LanConnectionState newState, Changes changes) const;

    bool connected() const { return state == LanConnectionState::connected; }
    bool inProgress() const { return isLanInProgress(state); }
    bool active() const { return connected() || inProgress(); }

    bool operator==(const LanSessionState &) const = default;
};
