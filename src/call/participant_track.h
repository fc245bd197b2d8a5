#pragma once

#include "call/participant_snapshot.h"

// What one tile of the video room shows of its participant.
enum class ParticipantTrackType { kUserMedia, kScreenShare };

// The track sources a tile of that type shows.
inline TrackSource lkVideoSourceType(ParticipantTrackType type)
{
    return type == ParticipantTrackType::kScreenShare ? TrackSource::screenShare : TrackSource::camera;
}

inline TrackSource lkAudioSourceType(ParticipantTrackType type)
{
    return type == ParticipantTrackType::kScreenShare ? TrackSource::screenShareAudio
                                                      : TrackSource::microphone;
}

// One tile of the video room.
struct ParticipantTrack {
    ParticipantSnapshot participant;
    ParticipantTrackType type = ParticipantTrackType::kUserMedia;

    bool operator==(const ParticipantTrack &) const = default;
};
