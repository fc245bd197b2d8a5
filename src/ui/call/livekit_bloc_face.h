#pragma once

#include "call/livekit_bloc.h"
#include "ui/services/locator_face.h"

#include <QQmlEngine>

// The QML singleton of the locator's voice and video room holder.
struct LivekitBlocFace : LocatorFace<LivekitBloc> {
    Q_GADGET
    QML_FOREIGN(LivekitBloc)
    QML_NAMED_ELEMENT(LivekitBloc)
    QML_SINGLETON
};

// The room client's type, for the properties that hand it to QML.
struct RoomClientFace {
    Q_GADGET
    QML_FOREIGN(RoomClient)
    QML_NAMED_ELEMENT(RoomClient)
    QML_UNCREATABLE("made by the room holder")
};
