#pragma once

#include "call/track_publication_snapshot.h"
#include "core/logger.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class RoomClient;

// Turns the local microphone or camera on or off. A refusal of the room (no
// permission, no device, a lost room) goes to the logger while its owner lives,
// instead of being lost with a dropped task.
QCoro::Task<> switchLocalTrack(QPointer<RoomClient> room, TrackSource source, bool enable,
                               QPointer<QObject> owner, Logger *logger);
