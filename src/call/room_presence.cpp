/*
 * Keeps one process-wide joined flag in step with the holder passed to follow(), and emits
 * joinedChanged only when the flag flips.
 */
#include "call/room_presence.h"

#include "call/livekit_bloc.h"

RoomPresence &RoomPresence::instance()
{
    static RoomPresence presence;
    return presence;
}

namespace {

bool inRoom(const LivekitBloc &holder)
{
    return holder.status() == LiveKitStatus::connected && holder.hasRoom();
}

} // namespace

void RoomPresence::follow(LivekitBloc &holder)
{
    connect(&holder, &StateHolderBase::stateChanged, this, [this, &holder] { setJoined(inRoom(holder)); });
    // The holder is already being torn down here, so the lambda sets false without reading it.
    connect(&holder, &QObject::destroyed, this, [this] { setJoined(false); });
    // The holder may be connected before it is followed, and no signal would tell of that.
    setJoined(inRoom(holder));
}

void RoomPresence::setJoined(bool joined)
{
    if (m_joined == joined)
        return;
    m_joined = joined;
    emit joinedChanged();
}
