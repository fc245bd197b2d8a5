#pragma once

#include "call/participant_track.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class RoomClient;
class RoomEventListener;

// The voice and video room as LivekitBloc holds it.
struct LivekitState {
    // The room joined last; none before the first join and after a leave.
    std::shared_ptr<RoomClient> room;
    std::shared_ptr<RoomEventListener> listener;
    // The tiles in display order.
    QList<ParticipantTrack> participantTracks;
    // The ids of the local tracks made at join.
    std::optional<QString> audioTrack;
    std::optional<QString> localVideoTrack;
    LiveKitStatus status = LiveKitStatus::initial;

    // A field that is absent keeps its value: nothing is ever cleared here,
    // only by a fresh state.
    struct Changes {
        std::shared_ptr<RoomClient> room = {};
        std::shared_ptr<RoomEventListener> listener = {};
        std::optional<QList<ParticipantTrack>> participantTracks = {};
        std::optional<QString> audioTrack = {};
        std::optional<QString> localVideoTrack = {};
        std::optional<LiveKitStatus> status = {};
    };
    LivekitState copyWith(Changes changes) const;
    LivekitState withStatus(LiveKitStatus status) const;

    static LivekitState fresh(LiveKitStatus status);
    bool operator==(const LivekitState &) const = default;
};
