#pragma once

#include "call/participant_track.h"

#include <QList>

#include <optional>

// The tiles of the video room in display order: every screen share (remote
// ones in participant order, then the local ones), then one camera tile per
// remote participant, ranked, then the local camera tile last.
//
// The camera ranking is a sort by a key computed once per call, with one
// `nowMs` standing in for every missing join time, so it is a strict weak
// ordering whatever the snapshots hold; it is stable. Speaking participants
// come before silent ones; among speaking ones the louder comes first; then
// the later last speech (never spoken = 0), then having a video publication,
// then the earlier join.
QList<ParticipantTrack> sortParticipants(const QList<ParticipantSnapshot> &remotes,
                                         const std::optional<ParticipantSnapshot> &local, qint64 nowMs);
