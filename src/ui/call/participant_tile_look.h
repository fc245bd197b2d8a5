#pragma once

#include "call/participant_track.h"

#include <QString>

// What one tile shows of its entry, decided once per participant change.
struct ParticipantTileLook {
    // How a remote publication's menu button is coloured.
    enum class Subscription { notAllowed, unsubscribed, subscribed };

    bool isLocal = false;
    bool isScreenShare = false;
    // The coloured border: speaking, on a camera tile only.
    bool speakingBorder = false;
    // A muted or absent video never shows (no frozen frame).
    bool showsVideo = false;
    QString videoSid;
    bool hasVideoPublication = false;
    Subscription videoSubscription = Subscription::notAllowed;
    QString audioSid;
    bool hasAudioPublication = false;
    Subscription audioSubscription = Subscription::notAllowed;
    bool audioAvailable = false;
    bool showsWaveform = false;
    bool encrypted = true;
    ConnectionQuality quality = ConnectionQuality::unknown;

    static ParticipantTileLook of(const ParticipantTrack &entry);
};

namespace ParticipantBadgeRules {
// Below 180 logical pixels the badge is compact; exactly 180 is not.
inline bool compact(double width)
{
    return width < 180;
}
// The user record's name, else the participant's name, else the identity.
QString title(const QString &userName, const QString &participantName, const QString &identity);
// "@" and the user name when the record is known, else empty.
QString handle(bool userKnown, const QString &username);
} // namespace ParticipantBadgeRules
