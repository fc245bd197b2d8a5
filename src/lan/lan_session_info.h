#pragma once

#include <QString>

// The request of one LAN session; an empty setup key makes the session holder
// fetch the match's key from the service.
struct LanSessionInfo {
    QString matchId;
    QString setupKey;
};
