#pragma once

#include "call/livekit_event.h"
#include "call/livekit_state.h"
#include "call/room_client.h"
#include "call/room_log.h"
#include "core/logger.h"
#include "core/preference_store.h"
#include "core/state_holder.h"

#include <QPointer>

#include <functional>
#include <memory>

class MediaSettingsBloc;
class RoomClientFactory;

// The one process-wide holder of the voice and video room: joins with an
// address and a token, makes and publishes the local tracks the media
// preferences ask for, follows the room's events, keeps the tiles in display
// order and leaves. Each event class drops what arrives while its handler runs.
//
// Where it is stricter than a plain reading of its contract:
// - a room the server or the network ends returns the holder to a fresh
//   disconnected state (a dead call never shows as live); a failed join ends
//   in a fresh error state without a room, although the client reports it as
//   a disconnection too;
// - local tracks a join made but never published are stopped when the join
//   fails and at leave (the camera light goes off);
// - a join overtaken by a leave stops at its next step instead of publishing
//   a connected state without a room.
class LivekitBloc : public StateHolder<LivekitState, LivekitEvent> {
    Q_OBJECT
    Q_PROPERTY(Enums::LiveKitStatus status READ status NOTIFY stateChanged)
    Q_PROPERTY(bool hasRoom READ hasRoom NOTIFY stateChanged)
    Q_PROPERTY(bool hasLocalParticipant READ hasLocalParticipant NOTIFY participantsChanged)
    Q_PROPERTY(RoomClient *room READ room NOTIFY stateChanged)

public:
    // Without a media settings holder, no device is chosen.
    LivekitBloc(QPointer<MediaSettingsBloc> mediaSettings, std::shared_ptr<RoomClientFactory> rooms,
                QObject *parent = nullptr);

    LiveKitStatus status() const { return state().status; }
    bool hasRoom() const { return state().room != nullptr; }
    bool hasLocalParticipant() const;
    RoomClient *room() const { return state().room.get(); }

    Q_INVOKABLE void disconnectRoom() { add(DisconnectRoom{}); }

    // The kinds of the devices chosen in the media settings that the last
    // join did not find, so that its tracks use the default ones; each kind
    // once per join. Taking them leaves none for the next reader.
    QList<RoomClient::LocalTrackKind> takeMissingDevices();

    Logger &logger() { return m_logger; }

signals:
    // The room's participants changed without a new state (speaking, levels).
    void participantsChanged();
    // The join found a chosen device missing: takeMissingDevices() names it.
    void missingDevicesFound();

private:
    QCoro::Task<> join(JoinRoom event, Publisher publisher);
    QCoro::Task<> updateRoomState(RoomStateUpdate event, Publisher publisher);
    QCoro::Task<> disconnect(DisconnectRoom event, Publisher publisher);

    QCoro::Task<std::optional<QString>> createTrack(std::shared_ptr<RoomClient> room,
                                                    RoomClient::LocalTrackKind kind, QJsonObject options,
                                                    QString failureText);
    std::shared_ptr<RoomEventListener> listenTo(RoomClient &room);
    void followParticipants(RoomClient *room);
    void noteMissingDevice(RoomClient::LocalTrackKind kind);
    void forgetMissingDevices();

    QPointer<MediaSettingsBloc> m_mediaSettings;
    std::shared_ptr<RoomClientFactory> m_rooms;
    PreferenceStore m_preferences;
    Logger m_logger{roomLog(), QStringLiteral("LivekitBloc")};
    // Counts leaves: a join that sees it change was overtaken.
    quint64 m_leaves = 0;
    QMetaObject::Connection m_participantsConnection;
    // This join's missing devices; the first `m_missingDevicesTaken` were handed out.
    QList<RoomClient::LocalTrackKind> m_missingDevices;
    qsizetype m_missingDevicesTaken = 0;
};
