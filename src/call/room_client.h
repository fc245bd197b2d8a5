#pragma once

#include "call/media_device.h"
#include "call/participant_snapshot.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <QCoroTask>

#include <optional>

// The LiveKit room client as the voice and video room uses it: one object per
// join, holding the local tracks made for it, the room and its participants.
// Failing operations throw (Exception with the client's message). Every
// snapshot is the last one the client reported; `participantsChanged` says a
// new one arrived.
class RoomClient : public QObject {
    Q_OBJECT

public:
    enum class LocalTrackKind { microphone, camera };

    using QObject::QObject;

    // A started local track made with the capture options before a room
    // exists; answers its id.
    virtual QCoro::Task<QString> createLocalTrack(LocalTrackKind kind, QJsonObject captureOptions) = 0;
    // Stops a local track that is not published; unknown ids are ignored.
    virtual QCoro::Task<> stopLocalTrack(QString trackId) = 0;
    virtual QCoro::Task<> createRoom(QJsonObject roomOptions) = 0;
    virtual QCoro::Task<> prepareConnection(QString url, QString token) = 0;
    // The options name the local tracks to publish on connect.
    virtual QCoro::Task<> connectRoom(QString url, QString token, QJsonObject connectOptions) = 0;
    virtual QCoro::Task<> disconnectRoom() = 0;

    // The remote participants in the order the client added them.
    virtual QList<ParticipantSnapshot> remoteParticipants() const = 0;
    virtual std::optional<ParticipantSnapshot> localParticipant() const = 0;

    // The local participant's switches; the client makes a missing track with
    // the room's default options.
    virtual QCoro::Task<> setMicrophoneEnabled(bool enabled) = 0;
    virtual QCoro::Task<> setCameraEnabled(bool enabled) = 0;
    // Publishes a screen-share track made with the capture options (source id,
    // size, frame rate, encoding).
    virtual QCoro::Task<> startScreenShare(QJsonObject captureOptions) = 0;
    virtual QCoro::Task<> stopScreenShare() = 0;
    // "user" (front) or "environment" (back).
    virtual QCoro::Task<> switchCameraPosition(QString facingMode) = 0;

    // The client's devices, in its order; empty until the first list arrived.
    virtual QList<MediaDevice> devices() const = 0;
    virtual bool devicesKnown() const = 0;
    // The room's selected device of that kind, or none.
    virtual std::optional<QString> selectedDevice(QString kind) const = 0;
    virtual QCoro::Task<> selectDevice(QString kind, QString deviceId) = 0;

    // Fire-and-forget preferences of a remote publication.
    virtual void setSubscribed(QString participantSid, QString publicationSid, bool subscribed) = 0;
    virtual void setPreferredFps(QString participantSid, QString publicationSid, int fps) = 0;
    // "high", "medium" or "low".
    virtual void setPreferredQuality(QString participantSid, QString publicationSid, QString quality) = 0;

    // Draws the publication's video at that rectangle of the window (logical
    // pixels), mirrored for a local camera, showing only its part inside
    // `visible` (a tile half scrolled out of its list), its corners rounded
    // by `cornerRadius` as the tile's frame is; an empty visible part hides it.
    virtual void placeVideo(QString publicationSid, QRectF rect, QRectF visible, qreal cornerRadius) = 0;

signals:
    // One room event of the client's family (the listener's input): its name
    // and details.
    void roomEvent(const QString &name, const QJsonObject &details);
    void participantsChanged();
    void devicesChanged();
    // Five band levels of a shown audio track, at most 20 times a second.
    void audioBands(const QString &publicationSid, const QList<double> &levels);
    // A local track was asked for a device the client does not have; it was
    // made on the client's default device of that kind instead.
    void chosenDeviceMissing(RoomClient::LocalTrackKind kind);
};
