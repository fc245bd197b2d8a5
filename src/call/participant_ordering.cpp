/*
 * Turns participant snapshots into tiles. Screen shares are collected in publication order, while
 * each remote participant is paired with a rank key, sorted by it and stripped of it again. The
 * local participant skips the ranking: its tiles are appended to lists that already hold the
 * remote ones.
 */
#include "call/participant_ordering.h"

#include <algorithm>
#include <tuple>

namespace {

// Compared lexicographically, smaller first.
using RankKey = std::tuple<int, double, qint64, int, qint64>;

// Descending criteria are negated so that the smaller value wins: levels 0.8 and 0.3 give -0.8 and
// -0.3, the louder ahead, and a last speech at 5000 gives -5000, ahead of 0. Silent participants
// share 0.0, so their level does not count.
RankKey rankKey(const ParticipantSnapshot &participant, qint64 nowMs)
{
    const bool speaking = participant.speaking;
    return {speaking ? 0 : 1, speaking ? -participant.audioLevel : 0.0, -participant.lastSpokeAt.value_or(0),
            participant.hasVideoPublication() ? 0 : 1, participant.joinedAt.value_or(nowMs)};
}

QList<ParticipantTrack> screenShares(const ParticipantSnapshot &participant)
{
    QList<ParticipantTrack> entries;
    for (const TrackPublicationSnapshot &publication : participant.publications) {
        // Two screen share publications of one participant yield two tiles with equal contents.
        if (publication.kind == TrackKind::video && publication.source == TrackSource::screenShare)
            entries << ParticipantTrack{participant, ParticipantTrackType::kScreenShare};
    }
    return entries;
}

QList<ParticipantTrack> rankedCameras(const QList<ParticipantSnapshot> &remotes, qint64 nowMs)
{
    QList<std::pair<RankKey, ParticipantTrack>> keyed;
    keyed.reserve(remotes.size());
    for (const ParticipantSnapshot &participant : remotes)
        keyed.append(
            {rankKey(participant, nowMs), ParticipantTrack{participant, ParticipantTrackType::kUserMedia}});
    // Compares the keys alone, as ParticipantTrack defines equality but no order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &left, const auto &right) { return left.first < right.first; });
    QList<ParticipantTrack> entries;
    entries.reserve(keyed.size());
    for (auto &entry : keyed)
        entries << std::move(entry.second);
    return entries;
}

} // namespace

QList<ParticipantTrack> sortParticipants(const QList<ParticipantSnapshot> &remotes,
                                         const std::optional<ParticipantSnapshot> &local, qint64 nowMs)
{
    QList<ParticipantTrack> screens;
    for (const ParticipantSnapshot &participant : remotes)
        screens << screenShares(participant);
    QList<ParticipantTrack> cameras = rankedCameras(remotes, nowMs);
    if (local) {
        cameras << ParticipantTrack{*local, ParticipantTrackType::kUserMedia};
        screens << screenShares(*local);
    }
    return screens + cameras;
}
