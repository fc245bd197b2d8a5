/*
 * Backs the controls of the room page: microphone, camera, devices, screen sharing and leaving.
 * State flows in one direction: the getters query the room held by LivekitBloc, and its
 * participant, device and state signals are merged into changed. Actions go the other way, as
 * coroutines that work on the room and catch their own errors. Both the room and the view may
 * vanish while such a coroutine waits, so it takes the room as a QPointer and guards the view with
 * another.
 */
#include "ui/call/control_bar_view.h"

#include "call/livekit_bloc.h"
#include "call/room_options.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "ui/call/local_track_switch.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QVariantList devicesOf(const RoomClient *room, const QString &kind)
{
    QVariantList list;
    if (!room)
        return list;
    for (const MediaDevice &device : devicesOfKind(room->devices(), kind))
        list << device.toVariantMap();
    return list;
}

// Gives the publication even when it is muted; liveVideo adds the mute test, and
// toggleCameraPosition relies on the difference.
std::optional<TrackPublicationSnapshot> localPublication(const RoomClient *room, TrackKind kind,
                                                         TrackSource source)
{
    if (!room)
        return std::nullopt;
    const std::optional<ParticipantSnapshot> local = room->localParticipant();
    return local ? local->publication(kind, source) : std::nullopt;
}

bool liveVideo(const RoomClient *room, TrackSource source)
{
    const auto publication = localPublication(room, TrackKind::video, source);
    return publication && !publication->muted;
}

} // namespace

ControlBarView::ControlBarView(QObject *parent)
    : QObject(parent)
    , m_holder(ServiceLocator::instance().find<LivekitBloc>())
{
    if (m_holder)
        connect(m_holder, &StateHolderBase::stateChanged, this, &ControlBarView::followRoom);
    followRoom();
}

RoomClient *ControlBarView::room() const
{
    return m_holder ? m_holder->room() : nullptr;
}

void ControlBarView::followRoom()
{
    // With the same room the connections are already in place, so changed is just passed on;
    // connecting again would deliver each later signal twice.
    if (m_followed == room()) {
        emit changed();
        return;
    }
    if (m_followed)
        m_followed->disconnect(this);
    m_followed = room();
    if (m_followed) {
        connect(m_followed, &RoomClient::participantsChanged, this, &ControlBarView::changed);
        connect(m_followed, &RoomClient::devicesChanged, this, &ControlBarView::changed);
    }
    emit changed();
}

// A missing room, local participant or audio publication counts as muted; otherwise the first
// audio publication in the list decides.
bool ControlBarView::microphoneMuted() const
{
    const std::optional<ParticipantSnapshot> local = room() ? room()->localParticipant() : std::nullopt;
    if (!local)
        return true;
    for (const TrackPublicationSnapshot &publication : local->publications) {
        if (publication.kind == TrackKind::audio)
            return publication.muted;
    }
    return true;
}

bool ControlBarView::cameraEnabled() const
{
    return liveVideo(room(), TrackSource::camera);
}

bool ControlBarView::sharingScreen() const
{
    return liveVideo(room(), TrackSource::screenShare);
}

QVariantList ControlBarView::audioInputs() const
{
    return devicesOf(room(), MediaDevice::audioInput);
}

QVariantList ControlBarView::audioOutputs() const
{
    return devicesOf(room(), MediaDevice::audioOutput);
}

QVariantList ControlBarView::videoInputs() const
{
    return devicesOf(room(), MediaDevice::videoInput);
}

QString ControlBarView::selectedAudioInput() const
{
    // No room and no chosen device both give an empty text, so callers cannot tell the two apart.
    return room() ? room()->selectedDevice(MediaDevice::audioInput).value_or(QString()) : QString();
}

QString ControlBarView::selectedAudioOutput() const
{
    return room() ? room()->selectedDevice(MediaDevice::audioOutput).value_or(QString()) : QString();
}

QString ControlBarView::selectedVideoInput() const
{
    return room() ? room()->selectedDevice(MediaDevice::videoInput).value_or(QString()) : QString();
}

QVariantList ControlBarView::screens() const
{
    // The list holds the primary screen alone, or nothing when Qt reports no screen.
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    const qsizetype index = QGuiApplication::screens().indexOf(primary);
    // The id carries the primary screen's position in Qt's screen list, so position 0 gives
    // "screen:0:0"; shareScreen takes such an id as its sourceId. Width and height are in
    // device-independent pixels.
    return {QVariantMap{{QStringLiteral("id"), QStringLiteral("screen:%1:0").arg(index)},
                        {QStringLiteral("name"), primary->name()},
                        {QStringLiteral("width"), primary->size().width()},
                        {QStringLiteral("height"), primary->size().height()}}};
}

void ControlBarView::toggleMicrophone()
{
    // Muted is passed without a negation because it equals the wanted state: a muted microphone
    // gives true and is to be switched on. The camera getter reports the opposite sense and is
    // negated.
    QCoro::connect(switchLocalTrack(room(), TrackSource::microphone, microphoneMuted(), this, &m_logger),
                   this, [] {});
}

void ControlBarView::toggleCamera()
{
    QCoro::connect(switchLocalTrack(room(), TrackSource::camera, !cameraEnabled(), this, &m_logger), this,
                   [] {});
}

void ControlBarView::toggleCameraPosition()
{
    // Besides skipping a call without a camera track, this check ensures there is a room, which
    // switchPosition uses without testing it. A muted camera still passes.
    if (!localPublication(room(), TrackKind::video, TrackSource::camera))
        return;
    switchPosition(room(), !m_cameraBack);
}

void ControlBarView::selectDevice(const QString &kind, const QString &deviceId)
{
    // The returned task is dropped here and in the similar calls; QCoro starts the coroutine at
    // once and lets it finish on its own, so it must handle its exceptions itself.
    select(room(), kind, deviceId);
}

void ControlBarView::shareScreen(const QString &sourceId)
{
    // An empty id means that no source was picked, which ends the action without an error.
    if (sourceId.isEmpty()) {
        m_logger.debug(QStringLiteral("cancelled screenshare"));
        return;
    }
    m_logger.debug(QStringLiteral("DesktopCapturerSource: ") + sourceId);
    publishScreen(room(), sourceId);
}

void ControlBarView::stopScreenShare()
{
    unpublishScreen(room());
}

void ControlBarView::leave()
{
    // The disconnect is requested before the page is popped, and each step works without the
    // other: a missing router does not keep the call open.
    if (m_holder)
        m_holder->add(DisconnectRoom{});
    if (auto *router = ServiceLocator::instance().find<Router>())
        router->pop();
}

QCoro::Task<> ControlBarView::switchPosition(QPointer<RoomClient> room, bool back)
{
    QPointer<ControlBarView> self(this);
    try {
        co_await room->switchCameraPosition(back ? QStringLiteral("environment") : QStringLiteral("user"));
        if (!self)
            co_return;
        // The side is remembered only after the switch succeeded. From false, the call asks for
        // "environment" and then stores true; if it throws, the flag stays false and the next
        // toggle asks for "environment" again.
        self->m_cameraBack = back;
        emit self->changed();
    } catch (...) {
        if (self)
            self->m_logger.error(QStringLiteral("could not restart track: ") +
                                 describeError(std::current_exception()));
    }
}

QCoro::Task<> ControlBarView::select(QPointer<RoomClient> room, QString kind, QString deviceId)
{
    if (!room)
        co_return;
    QPointer<ControlBarView> self(this);
    try {
        co_await room->selectDevice(kind, deviceId);
    } catch (...) {
    }
    // Sent after a failure as well, so listeners read the selection from the room again and do not
    // assume that the requested device was taken.
    if (self)
        emit self->changed();
}

QCoro::Task<> ControlBarView::publishScreen(QPointer<RoomClient> room, QString sourceId)
{
    if (!room)
        co_return;
    QPointer<ControlBarView> self(this);
    try {
        // Success is not announced here: sharingScreen() reads the room's own publications, and
        // participantsChanged is already relayed as changed.
        co_await room->startScreenShare(RoomOptions::screenShareCapture(sourceId));
    } catch (...) {
        if (self)
            self->m_logger.error(QStringLiteral("could not publish video: ") +
                                 describeError(std::current_exception()));
    }
}

QCoro::Task<> ControlBarView::unpublishScreen(QPointer<RoomClient> room)
{
    // Stopping without a room is a quiet no-op, and a failed stop is logged without reaching the
    // caller.
    if (!room)
        co_return;
    QPointer<ControlBarView> self(this);
    try {
        co_await room->stopScreenShare();
    } catch (...) {
        if (self)
            self->m_logger.error(QStringLiteral("Error disabling screen share: ") +
                                 describeError(std::current_exception()));
    }
}
