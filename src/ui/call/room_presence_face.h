#pragma once

#include "call/room_presence.h"

#include <QQmlEngine>

// The QML singleton of whether a room is joined.
struct RoomPresenceFace {
    Q_GADGET
    QML_FOREIGN(RoomPresence)
    QML_NAMED_ELEMENT(RoomPresence)
    QML_SINGLETON

public:
    static RoomPresence *create(QQmlEngine *, QJSEngine *)
    {
        RoomPresence *presence = &RoomPresence::instance();
        QQmlEngine::setObjectOwnership(presence, QQmlEngine::CppOwnership);
        return presence;
    }
};
