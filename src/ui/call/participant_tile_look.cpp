/*
 * Reduces one participant entry to the flags its tile draws, and picks the badge's texts. The
 * entry's type selects which video and audio publication are looked up. When one is not found, its
 * fields keep the header's defaults: an empty sid, nothing shown, and notAllowed.
 */
#include "ui/call/participant_tile_look.h"

namespace {

ParticipantTileLook::Subscription subscriptionOf(const TrackPublicationSnapshot &publication)
{
    // Permission is tested first, so a publication that has a track but is not allowed still reads
    // as notAllowed.
    if (!publication.allowed)
        return ParticipantTileLook::Subscription::notAllowed;
    return publication.hasTrack ? ParticipantTileLook::Subscription::subscribed
                                : ParticipantTileLook::Subscription::unsubscribed;
}

} // namespace

ParticipantTileLook ParticipantTileLook::of(const ParticipantTrack &entry)
{
    const ParticipantSnapshot &participant = entry.participant;
    ParticipantTileLook look;
    look.isLocal = participant.local;
    look.isScreenShare = entry.type == ParticipantTrackType::kScreenShare;
    look.speakingBorder = participant.speaking && !look.isScreenShare;
    look.encrypted = participant.encrypted();
    look.quality = participant.connectionQuality;
    if (const auto video = participant.publication(TrackKind::video, lkVideoSourceType(entry.type))) {
        look.hasVideoPublication = true;
        look.videoSid = video->sid;
        look.videoSubscription = subscriptionOf(*video);
        look.showsVideo = video->hasTrack && !video->muted;
    }
    if (const auto audio = participant.publication(TrackKind::audio, lkAudioSourceType(entry.type))) {
        look.hasAudioPublication = true;
        look.audioSid = audio->sid;
        look.audioSubscription = subscriptionOf(*audio);
        // Unlike showsWaveform, this also needs permission: an unmuted track that is not allowed
        // gives audioAvailable false and showsWaveform true.
        look.audioAvailable = !audio->muted && audio->allowed && audio->hasTrack;
        look.showsWaveform = audio->hasTrack && !audio->muted;
    }
    return look;
}

namespace ParticipantBadgeRules {

QString title(const QString &userName, const QString &participantName, const QString &identity)
{
    // With both names empty and the identity "u7", the title is "u7".
    if (!userName.isEmpty())
        return userName;
    return participantName.isEmpty() ? identity : participantName;
}

QString handle(bool userKnown, const QString &username)
{
    return userKnown ? QStringLiteral("@") + username : QString();
}

} // namespace ParticipantBadgeRules
