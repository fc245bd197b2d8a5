/*
 * Runs the life of one call room as three event handlers: joining, refreshing the participant list
 * and leaving. A join makes the local tracks, creates the room, publishes it in the state and then
 * connects, while a listener turns the room's own events back into refresh and leave events. A
 * leave can arrive while a join is suspended, so a shared counter of leaves tells the join after
 * its awaits that it was overtaken and must clean up. Missing devices noted during a join are
 * handed out once through a read position.
 */
#include "call/livekit_bloc.h"

#include "call/media_settings_bloc.h"
#include "call/media_settings_keys.h"
#include "call/participant_ordering.h"
#include "call/room_client_factory.h"
#include "call/room_event_listener.h"
#include "call/room_options.h"
#include "core/failures.h"

#include <QDateTime>

namespace {

// Stops the tracks a join made and did not get published.
QCoro::Task<> stopTracks(std::shared_ptr<RoomClient> room, std::optional<QString> microphone,
                         std::optional<QString> camera)
{
    for (const std::optional<QString> &track : {microphone, camera}) {
        if (!track)
            continue;
        // Each track has its own try, so a microphone that fails to stop does not leave the camera
        // running.
        try {
            co_await room->stopLocalTrack(*track);
        } catch (...) {
        }
    }
}

} // namespace

LivekitBloc::LivekitBloc(QPointer<MediaSettingsBloc> mediaSettings, std::shared_ptr<RoomClientFactory> rooms,
                         QObject *parent)
    : StateHolder(LivekitState{}, parent)
    , m_mediaSettings(std::move(mediaSettings))
    , m_rooms(std::move(rooms))
{
    // The handlers are registered separately, so a leave is not held back by a join still in
    // progress.
    on(&LivekitBloc::join, EventTransformer::droppable);
    on(&LivekitBloc::updateRoomState, EventTransformer::droppable);
    on(&LivekitBloc::disconnect, EventTransformer::droppable);
    // The room lives in the state, so each state change may bring another one or none.
    connect(this, &StateHolderBase::stateChanged, this, [this] { followParticipants(room()); });
}

bool LivekitBloc::hasLocalParticipant() const
{
    return room() && room()->localParticipant().has_value();
}

void LivekitBloc::followParticipants(RoomClient *room)
{
    // Dropping the old connection first keeps repeated state changes from stacking up connections
    // to the same room.
    QObject::disconnect(m_participantsConnection);
    if (room)
        m_participantsConnection =
            connect(room, &RoomClient::participantsChanged, this, &LivekitBloc::participantsChanged);
    // Sent even without a room, since losing it changes the participants too.
    emit participantsChanged();
}

QList<RoomClient::LocalTrackKind> LivekitBloc::takeMissingDevices()
{
    // With microphone and camera noted and one already taken, only the camera is returned; a
    // second call returns nothing.
    const QList<RoomClient::LocalTrackKind> fresh = m_missingDevices.mid(m_missingDevicesTaken);
    m_missingDevicesTaken = m_missingDevices.size();
    return fresh;
}

void LivekitBloc::forgetMissingDevices()
{
    m_missingDevices.clear();
    m_missingDevicesTaken = 0;
}

void LivekitBloc::noteMissingDevice(RoomClient::LocalTrackKind kind)
{
    // A kind is announced once until the list is forgotten, however often the room reports it.
    if (m_missingDevices.contains(kind))
        return;
    m_missingDevices.append(kind);
    emit missingDevicesFound();
}

std::shared_ptr<RoomEventListener> LivekitBloc::listenTo(RoomClient &room)
{
    // The reactions may be called after this holder is gone, so they go through a guarded pointer.
    QPointer<LivekitBloc> self(this);
    RoomEventListener::Reactions reactions{
        [self] {
            if (self)
                self->add(RoomStateUpdate{});
        },
        // A join that fails is also reported as a disconnection: the
        // holder keeps the join's error status without its room.
        [self] {
            if (self && self->status() == LiveKitStatus::connected)
                self->add(DisconnectRoom{});
        },
    };
    return std::make_shared<RoomEventListener>(room, m_logger, std::move(reactions));
}

QCoro::Task<std::optional<QString>> LivekitBloc::createTrack(std::shared_ptr<RoomClient> room,
                                                             RoomClient::LocalTrackKind kind,
                                                             QJsonObject options, QString failureText)
{
    QPointer<LivekitBloc> self(this);
    try {
        co_return co_await room->createLocalTrack(kind, std::move(options));
    } catch (...) {
        // The holder may have been deleted during the await, and its logger with it.
        if (self)
            self->m_logger.error(failureText + describeError(std::current_exception()));
        // A track that cannot be made does not fail the join, which goes on without it.
        co_return std::nullopt;
    }
}

QCoro::Task<> LivekitBloc::join(JoinRoom event, Publisher publisher)
{
    QPointer<LivekitBloc> self(this);
    const quint64 leaves = m_leaves;
    // The test of self comes first because the counter belongs to the holder. A changed counter
    // means that a leave ran since this join began, even if it has already finished.
    const auto overtaken = [&] { return !self || publisher.isDone() || self->m_leaves != leaves; };
    publisher.publish(publisher.state().withStatus(LiveKitStatus::connecting));
    forgetMissingDevices();

    std::shared_ptr<RoomClient> room;
    std::optional<QString> microphone;
    std::optional<QString> camera;
    bool published = false;
    std::exception_ptr failure;
    try {
        room = m_rooms ? m_rooms->create() : nullptr;
        // Thrown inside the try so that a missing factory or client ends in the same error state
        // as a failed connection.
        if (!room)
            throw StateError(QStringLiteral("no room client is available"));
        const bool video = m_preferences.boolValue(MediaSettingsKeys::enableVideo).value_or(false);
        const bool audio = m_preferences.boolValue(MediaSettingsKeys::enableAudio).value_or(false);
        const std::optional<MediaDevice> microphoneDevice =
            m_mediaSettings ? m_mediaSettings->state().audioDevice : std::nullopt;
        const std::optional<MediaDevice> cameraDevice =
            m_mediaSettings ? m_mediaSettings->state().videoDevice : std::nullopt;
        // Only while this join makes its tracks, and only until a leave overtakes it.
        const QMetaObject::Connection missing = connect(room.get(), &RoomClient::chosenDeviceMissing, this,
                                                        [this, leaves](RoomClient::LocalTrackKind kind) {
                                                            if (m_leaves == leaves)
                                                                noteMissingDevice(kind);
                                                        });
        if (audio)
            microphone = co_await createTrack(room, RoomClient::LocalTrackKind::microphone,
                                              RoomOptions::microphoneCapture(microphoneDevice),
                                              QStringLiteral("Failed to create audio track: "));
        // No camera is opened for a join that was left while the microphone was being made.
        if (video && !overtaken())
            camera = co_await createTrack(room, RoomClient::LocalTrackKind::camera,
                                          RoomOptions::cameraCapture(cameraDevice),
                                          QStringLiteral("Failed to create video track: "));
        QObject::disconnect(missing);
        if (overtaken()) {
            // The tracks are not in the state yet, so disconnect() cannot know them and the join
            // has to stop them itself.
            co_await stopTracks(room, microphone, camera);
            co_return;
        }

        co_await room->createRoom(RoomOptions::room());
        if (overtaken()) {
            co_await stopTracks(room, microphone, camera);
            co_return;
        }
        std::shared_ptr<RoomEventListener> listener = listenTo(*room);
        LivekitState::Changes joining;
        joining.room = room;
        joining.listener = listener;
        joining.status = LiveKitStatus::connecting;
        // From here disconnect() finds the room and can close it. The status stays connecting,
        // which makes the listener ignore disconnections until the join has succeeded.
        publisher.publish(publisher.state().copyWith(std::move(joining)));

        co_await room->prepareConnection(event.args.url, event.args.token);
        if (overtaken()) {
            co_await stopTracks(room, microphone, camera);
            co_return;
        }
        // The tracks made earlier are handed over with the connection; either may be absent.
        co_await room->connectRoom(event.args.url, event.args.token,
                                   RoomOptions::fastConnect(microphone, camera));
        // Tells the cleanup below that the tracks now belong to a connected room and are not
        // leftovers.
        published = true;
        if (overtaken()) {
            co_await stopTracks(room, microphone, camera);
            co_return;
        }
        LivekitState::Changes connected;
        // Storing the track ids lets a later disconnect() stop them.
        connected.audioTrack = microphone;
        connected.localVideoTrack = camera;
        connected.status = LiveKitStatus::connected;
        publisher.publish(publisher.state().copyWith(std::move(connected)));
        // Fills in the participants already present, without waiting for the room's next event.
        add(RoomStateUpdate{});
        co_return;
    } catch (...) {
        // A catch block cannot await, so the error is kept and the cleanup follows after it.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_logger.error(describeError(failure), failure);
    if (!published && room)
        co_await stopTracks(room, microphone, camera);
    // A leave has already published its own state, which this join's error must not replace.
    if (overtaken())
        co_return;
    // The failed room is let go at once, and its browser engine with it: every
    // match offers the join again, whether or not the room page is still open.
    if (const std::shared_ptr<RoomEventListener> listener = publisher.state().listener)
        listener->dispose();
    // A fresh state drops the room and the listener along with the error's cause.
    publisher.publish(LivekitState::fresh(LiveKitStatus::error));
}

QCoro::Task<> LivekitBloc::updateRoomState(RoomStateUpdate, Publisher publisher)
{
    // An update queued before a leave may run after it and finds no room.
    const std::shared_ptr<RoomClient> room = publisher.state().room;
    if (!room)
        co_return;
    QList<ParticipantTrack> tracks = sortParticipants(room->remoteParticipants(), room->localParticipant(),
                                                      QDateTime::currentMSecsSinceEpoch());
    LivekitState::Changes changes;
    changes.participantTracks = std::move(tracks);
    publisher.publish(publisher.state().copyWith(std::move(changes)));
}

QCoro::Task<> LivekitBloc::disconnect(DisconnectRoom, Publisher publisher)
{
    QPointer<LivekitBloc> self(this);
    // Raised before the first await, so a suspended join sees it as soon as it resumes.
    ++m_leaves;
    forgetMissingDevices();
    const LivekitState current = publisher.state();
    if (!current.room) {
        // Leaving before anything was joined keeps the initial status. A join that has not
        // published its room yet ends as disconnected here.
        publisher.publish(LivekitState::fresh(
            current.status == LiveKitStatus::initial ? LiveKitStatus::initial : LiveKitStatus::disconnected));
        co_return;
    }
    // The listener goes before the room is closed, since closing is this handler's own doing and
    // needs no reaction.
    if (current.listener)
        current.listener->dispose();
    try {
        co_await current.room->disconnectRoom();
        // Both ids are empty while a join is still connecting; that join stops its tracks itself.
        co_await stopTracks(current.room, current.audioTrack, current.localVideoTrack);
        publisher.publish(LivekitState::fresh(LiveKitStatus::disconnected));
    } catch (...) {
        if (self)
            self->m_logger.handle(std::current_exception());
        publisher.publish(LivekitState::fresh(LiveKitStatus::error));
    }
}
