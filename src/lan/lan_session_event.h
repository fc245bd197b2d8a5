#pragma once

#include "lan/lan_connection_state.h"
#include "lan/lan_session_info.h"
#include "lan/netbird_peer_info.h"

#include <QList>
#include <QString>

#include <optional>

// The events of LanSessionBloc.
struct LanSessionEvent {};

// An empty setup key makes the holder fetch the match's key from the service.
struct LanSessionConnect : LanSessionEvent {
    LanSessionInfo info;
};

struct LanSessionDisconnect : LanSessionEvent {};

// What the driver holds when one of its signals fires.
struct LanSessionStatusUpdated : LanSessionEvent {
    LanConnectionState state = LanConnectionState::disconnected;
    std::optional<QString> ip;
    QList<NetbirdPeerInfo> peers;
    std::optional<QString> error;
    std::optional<QString> statusMessage;
};
