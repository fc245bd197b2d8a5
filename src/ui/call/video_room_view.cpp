/*
 * Rebuilds the main tile and the preview column from the holder's track entries when its state or
 * its participants change. Entries are brought up to date with the room client's snapshots, split
 * into local and remote in the holder's order, and put into the two tile models. The calls for
 * subscription, frame rate and quality go straight to the room and do nothing while there is none.
 */
#include "ui/call/video_room_view.h"

#include "call/livekit_bloc.h"
#include "shell/service_locator.h"

namespace {

// The entry with its participant's latest snapshot.
ParticipantTrack refreshed(ParticipantTrack entry, const QList<ParticipantSnapshot> &remotes,
                           const std::optional<ParticipantSnapshot> &local)
{
    // A local entry takes the room's local snapshot without comparing sids, while a remote one is
    // looked up by sid. An entry that finds no snapshot keeps the one it came with.
    if (entry.participant.local) {
        if (local)
            entry.participant = *local;
        return entry;
    }
    for (const ParticipantSnapshot &participant : remotes) {
        if (participant.sid == entry.participant.sid) {
            entry.participant = participant;
            break;
        }
    }
    return entry;
}

} // namespace

VideoRoomView::VideoRoomView(QObject *parent)
    : QObject(parent)
    , m_holder(ServiceLocator::instance().find<LivekitBloc>())
{
    if (m_holder) {
        connect(m_holder, &StateHolderBase::stateChanged, this, &VideoRoomView::refresh);
        connect(m_holder, &LivekitBloc::participantsChanged, this, &VideoRoomView::refresh);
    }
    // The holder may already have tracks, and its signals only tell of later changes.
    refresh();
}

void VideoRoomView::refresh()
{
    QList<ParticipantTrack> locals;
    QList<ParticipantTrack> remotes;
    if (m_holder) {
        RoomClient *room = m_holder->room();
        const QList<ParticipantSnapshot> remoteSnapshots =
            room ? room->remoteParticipants() : QList<ParticipantSnapshot>();
        const std::optional<ParticipantSnapshot> localSnapshot =
            room ? room->localParticipant() : std::nullopt;
        for (const ParticipantTrack &entry : m_holder->state().participantTracks)
            (entry.participant.local ? locals : remotes) << refreshed(entry, remoteSnapshots, localSnapshot);
    }
    // mid clips to the list's length, so an empty list gives no tile. With remotes A, B, C and
    // local L, the main tile is A and the previews are L, B, C.
    m_main.setEntries(remotes.mid(0, 1));
    QList<ParticipantTrack> previews = locals.mid(0, 1);
    previews << remotes.mid(1);
    m_previews.setEntries(previews);
    // Comes after both models are set, because waitingForParticipants is read from the main
    // model's row count.
    emit tilesChanged();
}

void VideoRoomView::setSubscribed(const QString &participantSid, const QString &publicationSid,
                                  bool subscribed)
{
    if (m_holder && m_holder->room())
        m_holder->room()->setSubscribed(participantSid, publicationSid, subscribed);
}

void VideoRoomView::setPreferredFps(const QString &participantSid, const QString &publicationSid, int fps)
{
    if (m_holder && m_holder->room())
        m_holder->room()->setPreferredFps(participantSid, publicationSid, fps);
}

void VideoRoomView::setPreferredQuality(const QString &participantSid, const QString &publicationSid,
                                        const QString &quality)
{
    if (m_holder && m_holder->room())
        m_holder->room()->setPreferredQuality(participantSid, publicationSid, quality);
}
