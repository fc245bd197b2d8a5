/*
 * Stands in for a real call room, so that call logic can be driven and inspected without a
 * connection. Most asynchronous operations pass through step(), which records the name, waits if
 * the test holds it, and throws if the test listed it as failing. Only after that do they change
 * state, so a failed step leaves the room as it was. The setters change the data and emit the
 * matching signal, and the factory hands out such clients and lets the test prepare and observe
 * them.
 */
#pragma once

#include "call/room_client.h"
#include "call/room_client_factory.h"
#include "core/failures.h"

#include <QCoroSignal>
#include <QJsonObject>
#include <QStringList>

#include <memory>

// A room client that keeps everything in memory: the test sets participants
// and devices, makes chosen steps fail or wait, and reads what was asked.
class FakeRoomClient : public RoomClient {
    Q_OBJECT

public:
    // Steps by name ("createLocalTrack:microphone", "createRoom", "prepare",
    // "connect", "disconnect", ...) that throw.
    QStringList failing;
    // A step that waits for release() before it goes on.
    QString held;
    // Every step asked, in order.
    QStringList calls;
    // One entry for each track created, in order; a creation that failed adds none.
    QList<QJsonObject> captureOptions;
    QJsonObject roomOptions;
    QJsonObject connectOptions;
    // stopLocalTrack() moves an id from here to stoppedTracks. disconnectRoom() clears this list
    // without adding to the other.
    QStringList liveTracks;
    QStringList stoppedTracks;
    QList<ParticipantSnapshot> remotes;
    std::optional<ParticipantSnapshot> local;
    QList<MediaDevice> deviceList;
    // Stays false until setDevices() runs, so an empty list that was announced can be told from
    // one not known yet.
    bool knownDevices = false;
    QMap<QString, QString> selected;
    QJsonObject screenShare;
    // The kinds whose track creation says the chosen device is missing, once
    // for each time a kind is listed.
    QList<LocalTrackKind> missingDevices;
    bool connected = false;
    // One number series for both kinds: a microphone followed by a camera gives microphone1 and
    // camera2.
    int tracksMade = 0;

    void release() { emit released(); }
    void setRemotes(QList<ParticipantSnapshot> participants)
    {
        remotes = std::move(participants);
        emit participantsChanged();
    }
    void setLocal(ParticipantSnapshot participant)
    {
        local = std::move(participant);
        emit participantsChanged();
    }
    void setDevices(QList<MediaDevice> devices)
    {
        deviceList = std::move(devices);
        knownDevices = true;
        emit devicesChanged();
    }
    void fire(const QString &name, const QJsonObject &details = {}) { emit roomEvent(name, details); }

    QCoro::Task<QString> createLocalTrack(LocalTrackKind kind, QJsonObject options) override
    {
        const QString kindName =
            kind == LocalTrackKind::microphone ? QStringLiteral("microphone") : QStringLiteral("camera");
        co_await step(QStringLiteral("createLocalTrack:") + kindName);
        for (const LocalTrackKind missing : missingDevices) {
            // Only announces the missing device; the track is still created. The list is not used
            // up, so each later creation of that kind announces it again.
            if (missing == kind)
                emit chosenDeviceMissing(kind);
        }
        captureOptions << options;
        const QString id = kindName + QString::number(++tracksMade);
        liveTracks << id;
        co_return id;
    }
    QCoro::Task<> stopLocalTrack(QString trackId) override
    {
        // Recorded directly and not through step(), so held and failing have no effect on
        // stopping. An unknown or already stopped id still appears in calls but not in
        // stoppedTracks.
        calls << QStringLiteral("stop:") + trackId;
        if (liveTracks.removeAll(trackId))
            stoppedTracks << trackId;
        co_return;
    }
    QCoro::Task<> createRoom(QJsonObject options) override
    {
        co_await step(QStringLiteral("createRoom"));
        roomOptions = options;
    }
    QCoro::Task<> prepareConnection(QString, QString) override { co_await step(QStringLiteral("prepare")); }
    QCoro::Task<> connectRoom(QString, QString, QJsonObject options) override
    {
        co_await step(QStringLiteral("connect"));
        // Set only once the step has succeeded, so after a failed connect connected keeps its
        // earlier value.
        connectOptions = options;
        connected = true;
    }
    QCoro::Task<> disconnectRoom() override
    {
        // If this step fails, the client stays connected and keeps its live tracks.
        co_await step(QStringLiteral("disconnect"));
        connected = false;
        liveTracks.clear();
    }
    QList<ParticipantSnapshot> remoteParticipants() const override { return remotes; }
    std::optional<ParticipantSnapshot> localParticipant() const override { return local; }
    QCoro::Task<> setMicrophoneEnabled(bool enabled) override
    {
        co_await step(QStringLiteral("microphone:") + QString(enabled ? "on" : "off"));
    }
    QCoro::Task<> setCameraEnabled(bool enabled) override
    {
        co_await step(QStringLiteral("camera:") + QString(enabled ? "on" : "off"));
    }
    QCoro::Task<> startScreenShare(QJsonObject options) override
    {
        co_await step(QStringLiteral("screenShare:on"));
        screenShare = options;
    }
    QCoro::Task<> stopScreenShare() override { co_await step(QStringLiteral("screenShare:off")); }
    QCoro::Task<> switchCameraPosition(QString facingMode) override
    {
        co_await step(QStringLiteral("facing:") + facingMode);
    }
    QList<MediaDevice> devices() const override { return deviceList; }
    bool devicesKnown() const override { return knownDevices; }
    std::optional<QString> selectedDevice(QString kind) const override
    {
        // Tells a kind for which nothing was chosen from one whose chosen id is an empty string.
        if (!selected.contains(kind))
            return std::nullopt;
        return selected.value(kind);
    }
    QCoro::Task<> selectDevice(QString kind, QString deviceId) override
    {
        co_await step(QStringLiteral("select:") + kind + QLatin1Char(':') + deviceId);
        selected.insert(kind, deviceId);
    }
    void setSubscribed(QString, QString publicationSid, bool subscribed) override
    {
        // The three subscription setters are not coroutines and cannot be held or made to fail;
        // they only leave a line such as fps:p1:15.
        calls << (subscribed ? QStringLiteral("subscribe:") : QStringLiteral("unsubscribe:")) +
                     publicationSid;
    }
    void setPreferredFps(QString, QString publicationSid, int fps) override
    {
        calls << QStringLiteral("fps:%1:%2").arg(publicationSid).arg(fps);
    }
    void setPreferredQuality(QString, QString publicationSid, QString quality) override
    {
        calls << QStringLiteral("quality:%1:%2").arg(publicationSid, quality);
    }

    void placeVideo(QString publicationSid, QRectF rect, QRectF visible, qreal cornerRadius) override
    {
        // An empty visible area means the video is no longer shown, whatever rect says. The three
        // maps are changed together, so through this method they hold the same keys.
        if (visible.isEmpty()) {
            videoRects.remove(publicationSid);
            visibleRects.remove(publicationSid);
            cornerRadii.remove(publicationSid);
        } else {
            videoRects.insert(publicationSid, rect);
            visibleRects.insert(publicationSid, visible);
            cornerRadii.insert(publicationSid, cornerRadius);
        }
    }

    QMap<QString, QRectF> videoRects;
    QMap<QString, QRectF> visibleRects;
    QMap<QString, qreal> cornerRadii;

signals:
    void released();

private:
    // Takes the name by value because the coroutine still needs it after waiting.
    QCoro::Task<> step(QString name)
    {
        // Recorded before the wait, so a test can see in calls that the held step was reached.
        calls << name;
        // release() wakes only steps already waiting; called earlier it has no lasting effect.
        // held is not cleared, so the same step waits again the next time.
        if (name == held)
            co_await qCoro(this, &FakeRoomClient::released);
        // Checked after the wait, so a test can still decide the outcome while the step is held.
        if (failing.contains(name))
            throw Exception(QStringLiteral("%1 failed").arg(name));
    }
};

// Hands out fresh fake clients and keeps the last one for the test.
class FakeRoomClientFactory : public RoomClientFactory {
public:
    // Runs on each new client before create() returns it, which is the moment to set failing or
    // held for the very first step.
    std::function<void(FakeRoomClient &)> prepare;
    // Does not keep the client alive, so a test can see from its expiry that the holder let go.
    std::weak_ptr<FakeRoomClient> last;
    // Keeps the last client alive beyond the holder's reference.
    bool keepLast = false;
    // Holds just the newest client: the next create() with keepLast set replaces it.
    std::shared_ptr<FakeRoomClient> kept;
    int made = 0;

    std::shared_ptr<RoomClient> create() override
    {
        auto client = std::make_shared<FakeRoomClient>();
        if (prepare)
            prepare(*client);
        last = client;
        if (keepLast)
            kept = client;
        ++made;
        return client;
    }
};
