#pragma once

#include "call/track_publication_snapshot.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The room client's estimate of a participant's connection.
enum class ConnectionQuality { unknown, lost, poor, good, excellent };

// One participant of the room as the room client last reported it. The
// identity is the service's user id of that participant.
struct ParticipantSnapshot {
    QString sid;
    QString identity;
    // Empty when the participant has none.
    QString name;
    bool local = false;
    bool speaking = false;
    double audioLevel = 0;
    // Milliseconds since the epoch; none when the participant never spoke.
    std::optional<qint64> lastSpokeAt;
    // Milliseconds since the epoch; none when the server has not sent it.
    std::optional<qint64> joinedAt;
    ConnectionQuality connectionQuality = ConnectionQuality::unknown;
    QList<TrackPublicationSnapshot> publications;

    // The first publication of that kind and source, or none.
    std::optional<TrackPublicationSnapshot> publication(TrackKind kind, TrackSource source) const;
    bool hasVideoPublication() const;
    // Every audio and video publication is end-to-end encrypted (true without any).
    bool encrypted() const;

    // The form the room page reports; throws TypeError on a missing or mistyped key.
    static ParticipantSnapshot fromJson(const QJsonObject &object);
    bool operator==(const ParticipantSnapshot &) const = default;
};
