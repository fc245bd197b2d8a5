/*
 * Mirrors the current call for a small set of controls. The view follows whichever room
 * LivekitBloc holds and turns both the holder's and the room's signals into one changed signal.
 * The getters then read the room afresh, so no track state is stored here that could go stale.
 */
#include "ui/call/active_call_view.h"

#include "call/livekit_bloc.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "ui/call/local_track_switch.h"

namespace {

// On means published and not muted; a missing room, local participant or publication counts as
// off.
bool liveLocal(const RoomClient *room, TrackKind kind, TrackSource source)
{
    if (!room)
        return false;
    const std::optional<ParticipantSnapshot> local = room->localParticipant();
    const auto publication = local ? local->publication(kind, source) : std::nullopt;
    return publication && !publication->muted;
}

} // namespace

ActiveCallView::ActiveCallView(QObject *parent)
    : QObject(parent)
    , m_holder(ServiceLocator::instance().find<LivekitBloc>())
{
    if (m_holder)
        connect(m_holder, &StateHolderBase::stateChanged, this, &ActiveCallView::followRoom);
    followRoom();
}

RoomClient *ActiveCallView::room() const
{
    return m_holder ? m_holder->room() : nullptr;
}

void ActiveCallView::followRoom()
{
    // Connections are renewed only when the room differs; otherwise each state change would add
    // another one and changed would fire several times per event.
    if (m_followed != room()) {
        // Null here also when the old room was destroyed, in which case Qt has already removed its
        // connections.
        if (m_followed)
            m_followed->disconnect(this);
        m_followed = room();
        if (m_followed)
            connect(m_followed, &RoomClient::participantsChanged, this, &ActiveCallView::changed);
    }
    // Sent even for the same room, because shown() also depends on the holder's status.
    emit changed();
}

bool ActiveCallView::shown() const
{
    return m_holder && m_holder->status() == LiveKitStatus::connected && room() && room()->localParticipant();
}

bool ActiveCallView::microphoneOn() const
{
    return liveLocal(room(), TrackKind::audio, TrackSource::microphone);
}

bool ActiveCallView::cameraOn() const
{
    return liveLocal(room(), TrackKind::video, TrackSource::camera);
}

void ActiveCallView::toggleMicrophone()
{
    // The wanted state is the opposite of the one read now, so an unpublished microphone is asked
    // to turn on.
    QCoro::connect(switchLocalTrack(room(), TrackSource::microphone, !microphoneOn(), this, &m_logger), this,
                   [] {});
}

void ActiveCallView::toggleCamera()
{
    QCoro::connect(switchLocalTrack(room(), TrackSource::camera, !cameraOn(), this, &m_logger), this, [] {});
}

void ActiveCallView::leave()
{
    if (m_holder)
        m_holder->add(DisconnectRoom{});
}

void ActiveCallView::openRoom()
{
    if (auto *router = ServiceLocator::instance().find<Router>())
        router->push(QStringLiteral("/room?fast=true"));
}
