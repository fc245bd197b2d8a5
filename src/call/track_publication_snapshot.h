#pragma once

#include <QJsonObject>
#include <QString>

// What a published track carries.
enum class TrackKind { audio, video };

// Where a published track comes from.
enum class TrackSource { unknown, camera, microphone, screenShare, screenShareAudio };

// One track publication of a participant as the room client last reported it.
struct TrackPublicationSnapshot {
    QString sid;
    TrackKind kind = TrackKind::audio;
    TrackSource source = TrackSource::unknown;
    bool muted = false;
    // A track is present: for a remote publication, it is subscribed.
    bool hasTrack = false;
    // The subscription is allowed (always true for a local publication).
    bool allowed = true;
    bool encrypted = false;

    // Keys "sid", "kind" ("audio"/"video"), "source" (the room client's source
    // names), "muted", "hasTrack", "allowed", "encrypted"; throws TypeError on a
    // missing or mistyped key.
    static TrackPublicationSnapshot fromJson(const QJsonObject &object);
    bool operator==(const TrackPublicationSnapshot &) const = default;
};
