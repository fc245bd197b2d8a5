/*
 * Runs one microphone or camera change on the room client, waits for it, and turns a thrown error
 * into a single log line. A room that is already gone ends the task without a log line.
 */
#include "ui/call/local_track_switch.h"

#include "call/room_client.h"

namespace {

QString refusalText(TrackSource source, bool enable)
{
    if (source == TrackSource::camera)
        return enable ? QStringLiteral("Error enabling video: ") : QStringLiteral("Error disabling video: ");
    return enable ? QStringLiteral("Error enabling audio: ") : QStringLiteral("Error disabling audio: ");
}

} // namespace

QCoro::Task<> switchLocalTrack(QPointer<RoomClient> room, TrackSource source, bool enable,
                               QPointer<QObject> owner, Logger *logger)
{
    if (!room)
        co_return;
    try {
        QCoro::Task<> change = source == TrackSource::camera ? room->setCameraEnabled(enable)
                                                             : room->setMicrophoneEnabled(enable);
        co_await change;
    } catch (...) {
        // The logger is a plain pointer, so the owner is checked after the wait, right before the
        // logger is used.
        if (owner)
            logger->error(refusalText(source, enable) + describeError(std::current_exception()));
    }
}
