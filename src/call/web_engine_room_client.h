#pragma once

#include "call/room_client.h"
#include "call/room_client_factory.h"
#include "call/room_page_bridge.h"

#include <QHash>
#include <QJsonValue>
#include <QMap>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

#include <optional>

class QQmlWebChannel;

// The room client running livekit-client in a browser engine page of our
// own, bridged through a web channel. The page (and the engine behind it)
// exists only as long as this object: it is made in the surface host the
// shell placed and removed with the client. The page may only be our own;
// it navigates nowhere else, and capture is granted to its origin only.
class WebEngineRoomClient : public RoomClient {
    Q_OBJECT
    Q_PROPERTY(QObject *channel READ channel CONSTANT)
    Q_PROPERTY(QUrl pageUrl READ pageUrl CONSTANT)
    Q_PROPERTY(QString profilePath READ profilePath CONSTANT)

public:
    static constexpr int replyTimeoutSeconds = 30;

    // Without a host the page is not made and every call fails.
    explicit WebEngineRoomClient(QQuickItem *host, QObject *parent = nullptr);
    ~WebEngineRoomClient() override;

    static QUrl ourPageUrl();
    QObject *channel() const;
    QUrl pageUrl() const { return ourPageUrl(); }
    QString profilePath() const;
    // The page's report when its script ran; empty before.
    QJsonObject pageInfo() const { return m_pageInfo; }

    // The surface's decisions: only our page's origin gets capture, and only
    // our page may load.
    Q_INVOKABLE bool permits(const QUrl &securityOrigin, const QString &feature) const;
    Q_INVOKABLE bool allowsNavigation(const QUrl &url) const;
    // The page's console, for the room's log.
    Q_INVOKABLE void consoleLine(const QString &line);

    QCoro::Task<QString> createLocalTrack(LocalTrackKind kind, QJsonObject captureOptions) override;
    QCoro::Task<> stopLocalTrack(QString trackId) override;
    QCoro::Task<> createRoom(QJsonObject roomOptions) override;
    QCoro::Task<> prepareConnection(QString url, QString token) override;
    QCoro::Task<> connectRoom(QString url, QString token, QJsonObject connectOptions) override;
    QCoro::Task<> disconnectRoom() override;
    QList<ParticipantSnapshot> remoteParticipants() const override { return m_remotes; }
    std::optional<ParticipantSnapshot> localParticipant() const override { return m_local; }
    QCoro::Task<> setMicrophoneEnabled(bool enabled) override;
    QCoro::Task<> setCameraEnabled(bool enabled) override;
    QCoro::Task<> startScreenShare(QJsonObject captureOptions) override;
    QCoro::Task<> stopScreenShare() override;
    QCoro::Task<> switchCameraPosition(QString facingMode) override;
    QList<MediaDevice> devices() const override { return m_devices; }
    bool devicesKnown() const override { return m_devicesKnown; }
    std::optional<QString> selectedDevice(QString kind) const override;
    QCoro::Task<> selectDevice(QString kind, QString deviceId) override;
    void setSubscribed(QString participantSid, QString publicationSid, bool subscribed) override;
    void setPreferredFps(QString participantSid, QString publicationSid, int fps) override;
    void setPreferredQuality(QString participantSid, QString publicationSid, QString quality) override;
    void placeVideo(QString publicationSid, QRectF rect, QRectF visible, qreal cornerRadius) override;

    // Waits until the page reported itself ready (or fails after the time-out).
    QCoro::Task<QJsonObject> pageReady();

signals:
    void pageReadied();

private:
    QCoro::Task<QJsonValue> call(QString name, QJsonObject arguments);
    void send(QString name, QJsonObject arguments);
    void onReadied(const QString &info);
    void onReplied(int id, bool ok, const QString &payload);
    void onReported(const QString &kind, const QString &payload);
    void readParticipants(const QJsonObject &payload);
    void readDevices(const QJsonObject &payload);
    void readBands(const QJsonObject &payload);
    void readMissingDevice(const QJsonObject &payload);

    RoomPageBridge m_bridge;
    QQmlWebChannel *m_channel = nullptr;
    QPointer<QQuickItem> m_surface;
    QJsonObject m_pageInfo;
    bool m_ready = false;
    int m_nextCall = 0;
    // The answers of calls still waiting, by call id; other answers are dropped.
    struct Answer {
        bool ok = false;
        QString payload;
    };
    QHash<int, std::optional<Answer>> m_awaited;
    QList<ParticipantSnapshot> m_remotes;
    std::optional<ParticipantSnapshot> m_local;
    QList<MediaDevice> m_devices;
    bool m_devicesKnown = false;
    QMap<QString, QString> m_selected;
};

// Makes web engine clients in the surface host the shell placed.
class WebEngineRoomClientFactory : public RoomClientFactory {
public:
    static void setHost(QQuickItem *host);
    static QQuickItem *host();
    std::shared_ptr<RoomClient> create() override;
};
