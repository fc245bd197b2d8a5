#pragma once

#include <QString>

#include <optional>

// One other member of the virtual network, as the daemon last reported it;
// an empty text from the daemon is none here.
struct NetbirdPeerInfo {
    std::optional<QString> ip;
    std::optional<QString> fqdn;
    std::optional<QString> connectionType;
    bool direct = false;

    bool operator==(const NetbirdPeerInfo &) const = default;
};
