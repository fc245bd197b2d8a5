/*
 * Runs the room client inside a web page and exchanges JSON with it over RoomPageBridge. The
 * constructor loads the page under a host item. call() waits until the page is ready, sends a
 * numbered command and waits for the reply with that number, while send() posts a command without
 * waiting. The page's own reports go through onReported(), which updates the cached participants
 * and devices or passes them on as signals. The client may be destroyed during a wait, so call()
 * and pageReady() check a QPointer before they touch members again.
 */
#include "call/web_engine_room_client.h"

#include "call/room_log.h"
#include "core/app_paths.h"
#include "core/failures.h"
#include "core/logger.h"
#include "core/signal_wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlWebChannel>
#include <QSet>

#include <algorithm>
#include <chrono>

namespace {

// The QPointer turns null by itself when the item is destroyed, so a later create() passes null
// instead of a dangling pointer.
QPointer<QQuickItem> surfaceHost;

Logger &pageLogger()
{
    static Logger logger(roomLog(), QStringLiteral("RoomPage"));
    return logger;
}

// Text that is broken JSON or not an object gives an empty object, so the readers see missing keys
// rather than an error.
QJsonObject objectOf(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The same names come back from the page in a "deviceMissing" report, where readMissingDevice()
// compares against them.
QString trackKindName(RoomClient::LocalTrackKind kind)
{
    return kind == RoomClient::LocalTrackKind::microphone ? QStringLiteral("microphone")
                                                          : QStringLiteral("camera");
}

} // namespace

WebEngineRoomClient::WebEngineRoomClient(QQuickItem *host, QObject *parent)
    : RoomClient(parent)
{
    m_bridge.setObjectName(QStringLiteral("bridge"));
    // Connected before any call() can wait on replied: receivers run in the order they were
    // connected, so onReplied() has stored an answer by the time a waiting call() looks for it.
    connect(&m_bridge, &RoomPageBridge::readied, this, &WebEngineRoomClient::onReadied);
    connect(&m_bridge, &RoomPageBridge::replied, this, &WebEngineRoomClient::onReplied);
    connect(&m_bridge, &RoomPageBridge::reported, this, &WebEngineRoomClient::onReported);
    // Without a host that belongs to a QML engine the client is still made, but it has no surface,
    // and pageReady() throws for each call that needs the page.
    if (!host || !qmlEngine(host))
        return;
    m_channel = new QQmlWebChannel(this);
    m_channel->registerObject(QStringLiteral("bridge"), &m_bridge);
    QQmlComponent component(qmlEngine(host), QUrl(QStringLiteral("qrc:/quorvane/call/RoomWebSurface.qml")));
    // Initial properties are set before the component completes, so its bindings find the client
    // from the start.
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("client"), QVariant::fromValue<QObject *>(this)}}, qmlContext(host));
    m_surface = qobject_cast<QQuickItem *>(made);
    // The cast also fails for an object that is not an item; that object is deleted below, and
    // deleting null does nothing.
    if (!m_surface) {
        pageLogger().error(QStringLiteral("The room page could not be made: ") + component.errorString());
        delete made;
        return;
    }
    // This sets only the visual parent, which does not own the surface; the destructor deletes it.
    m_surface->setParentItem(host);
}

WebEngineRoomClient::~WebEngineRoomClient()
{
    // The surface goes first, while the bridge and the channel still exist: members and child
    // objects are destroyed only after this body.
    delete m_surface;
}

QUrl WebEngineRoomClient::ourPageUrl()
{
    return QUrl(QStringLiteral("qrc:/quorvane/call/room.html"));
}

QObject *WebEngineRoomClient::channel() const
{
    return m_channel;
}

QString WebEngineRoomClient::profilePath() const
{
    return QDir(AppPaths::applicationSupportDirectory()).filePath(QStringLiteral("room-engine"));
}

// An origin holds no page path, so its scheme is what gets compared with the page's. A feature
// outside the five listed is refused.
bool WebEngineRoomClient::permits(const QUrl &securityOrigin, const QString &feature) const
{
    static const QSet<QString> capture{QStringLiteral("audio"), QStringLiteral("video"),
                                       QStringLiteral("audio-video"), QStringLiteral("desktop"),
                                       QStringLiteral("desktop-audio")};
    return securityOrigin.scheme() == ourPageUrl().scheme() && capture.contains(feature);
}

// The fragment is dropped before comparing, so room.html#a passes while room.html?a=1 does not.
bool WebEngineRoomClient::allowsNavigation(const QUrl &url) const
{
    return url.adjusted(QUrl::RemoveFragment) == ourPageUrl();
}

void WebEngineRoomClient::consoleLine(const QString &line)
{
    pageLogger().debug(line);
}

void WebEngineRoomClient::onReadied(const QString &info)
{
    m_pageInfo = objectOf(info);
    // Set before the signal goes out, because a waiting pageReady() checks m_ready when it
    // resumes.
    m_ready = true;
    emit pageReadied();
}

QCoro::Task<QJsonObject> WebEngineRoomClient::pageReady()
{
    if (!m_surface)
        throw Exception(QStringLiteral("the room page is not available"));
    if (!m_ready) {
        QPointer<WebEngineRoomClient> self(this);
        co_await nextEmission(this, &WebEngineRoomClient::pageReadied,
                              std::chrono::seconds(replyTimeoutSeconds));
        // self is tested first, since m_ready cannot be read once the client is gone.
        if (!self || !m_ready)
            throw Exception(QStringLiteral("the room page did not start"));
    }
    co_return m_pageInfo;
}

// Name and arguments are taken by value so that the coroutine keeps its own copies while
// suspended. The wait for the page and the wait for the answer each have the full timeout, so an
// early call can take up to about twice replyTimeoutSeconds.
QCoro::Task<QJsonValue> WebEngineRoomClient::call(QString name, QJsonObject arguments)
{
    QPointer<WebEngineRoomClient> self(this);
    co_await pageReady();
    if (!self)
        throw Exception(QStringLiteral("the room was closed"));
    const int id = ++m_nextCall;
    // The empty entry marks the id as awaited. It must exist before the command goes out, because
    // onReplied() drops answers to ids it does not find.
    m_awaited.insert(id, std::nullopt);
    emit m_bridge.command(id, name, jsonText(arguments));
    // One deadline covers all turns of the loop, as a reply to any call wakes it. With calls 4 and
    // 5 open, the reply to 5 wakes call 4, which finds its entry still empty and waits on for the
    // time left. At least 1 ms is passed, since the remaining time can reach 0 after the check.
    const QDeadlineTimer deadline{std::chrono::seconds(replyTimeoutSeconds)};
    while (self && !m_awaited.value(id) && !deadline.hasExpired())
        co_await nextEmission(&m_bridge, &RoomPageBridge::replied,
                              std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
    if (!self)
        throw Exception(QStringLiteral("the room was closed"));
    // take() removes the entry after an answer and after a timeout alike, so a late reply finds no
    // entry and is dropped.
    const std::optional<Answer> answer = m_awaited.take(id);
    if (!answer)
        throw Exception(QStringLiteral("the room page did not answer %1").arg(name));
    // The payload may be a bare value, so it is wrapped to parse as an array: "abc" becomes
    // ["abc"], whose first element is the string. A payload that does not parse gives null.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + answer->payload.toUtf8() + "]");
    const QJsonValue value = document.isArray() ? document.array().first() : QJsonValue();
    // A failed command carries its message as a string; with any other payload the text is built
    // from the name, as in "connect failed".
    if (!answer->ok)
        throw Exception(value.isString() ? value.toString() : QStringLiteral("%1 failed").arg(name));
    co_return value;
}

void WebEngineRoomClient::onReplied(int id, bool ok, const QString &payload)
{
    if (m_awaited.contains(id))
        m_awaited[id] = Answer{ok, payload};
}

// A command sent before the page is ready is dropped, not queued. The id comes from the counter
// call() uses, so it matches no awaited call, and onReplied() ignores an answer to it.
void WebEngineRoomClient::send(QString name, QJsonObject arguments)
{
    if (m_ready)
        emit m_bridge.command(++m_nextCall, name, jsonText(arguments));
}

void WebEngineRoomClient::onReported(const QString &kind, const QString &payload)
{
    const QJsonObject object = objectOf(payload);
    // An exception must not escape into Qt's signal delivery, so a malformed report is logged and
    // given up here. An unknown kind is ignored without a log line.
    try {
        if (kind == QLatin1String("participants"))
            readParticipants(object);
        else if (kind == QLatin1String("devices"))
            readDevices(object);
        else if (kind == QLatin1String("bands"))
            readBands(object);
        else if (kind == QLatin1String("deviceMissing"))
            readMissingDevice(object);
        else if (kind == QLatin1String("event"))
            emit roomEvent(object.value(QLatin1String("name")).toString(),
                           object.value(QLatin1String("details")).toObject());
    } catch (...) {
        pageLogger().error(QStringLiteral("A report of the room page was malformed: ") +
                           describeError(std::current_exception()));
    }
}

void WebEngineRoomClient::readParticipants(const QJsonObject &payload)
{
    // Remotes and local are both parsed before a member is assigned, so a participant that throws
    // leaves the earlier snapshot whole and no signal is emitted.
    QList<ParticipantSnapshot> remotes;
    for (const QJsonValue &value : payload.value(QLatin1String("remotes")).toArray())
        remotes << ParticipantSnapshot::fromJson(value.toObject());
    const QJsonValue local = payload.value(QLatin1String("local"));
    m_local =
        local.isObject() ? std::optional(ParticipantSnapshot::fromJson(local.toObject())) : std::nullopt;
    m_remotes = remotes;
    emit participantsChanged();
}

// Missing or mistyped fields become empty strings here instead of failing the report. An empty
// list still sets m_devicesKnown, which tells "no devices" from "no report yet".
void WebEngineRoomClient::readDevices(const QJsonObject &payload)
{
    QList<MediaDevice> devices;
    for (const QJsonValue &value : payload.value(QLatin1String("devices")).toArray()) {
        const QJsonObject device = value.toObject();
        devices << MediaDevice{device.value(QLatin1String("deviceId")).toString(),
                               device.value(QLatin1String("label")).toString(),
                               device.value(QLatin1String("kind")).toString()};
    }
    QMap<QString, QString> selected;
    const QJsonObject chosen = payload.value(QLatin1String("selected")).toObject();
    for (auto it = chosen.begin(); it != chosen.end(); ++it)
        selected.insert(it.key(), it.value().toString());
    m_devices = devices;
    m_selected = selected;
    m_devicesKnown = true;
    emit devicesChanged();
}

void WebEngineRoomClient::readBands(const QJsonObject &payload)
{
    QList<double> levels;
    for (const QJsonValue &value : payload.value(QLatin1String("levels")).toArray())
        levels << value.toDouble();
    emit audioBands(payload.value(QLatin1String("sid")).toString(), levels);
}

// The throw ends in the catch of onReported(), so an unknown kind is logged and no signal goes
// out.
void WebEngineRoomClient::readMissingDevice(const QJsonObject &payload)
{
    const QString kind = payload.value(QLatin1String("kind")).toString();
    if (kind == trackKindName(LocalTrackKind::microphone))
        emit chosenDeviceMissing(LocalTrackKind::microphone);
    else if (kind == trackKindName(LocalTrackKind::camera))
        emit chosenDeviceMissing(LocalTrackKind::camera);
    else
        throw TypeError(QStringLiteral("no track kind: ") + kind);
}

QCoro::Task<QString> WebEngineRoomClient::createLocalTrack(LocalTrackKind kind, QJsonObject captureOptions)
{
    const QJsonObject arguments{{QStringLiteral("kind"), trackKindName(kind)},
                                {QStringLiteral("options"), captureOptions}};
    const QJsonValue id = co_await call(QStringLiteral("createLocalTrack"), arguments);
    // Callers need the id to publish or stop the track, so an answer that is not a string counts
    // as a failure.
    if (!id.isString())
        throw Exception(QStringLiteral("the room page made no track"));
    co_return id.toString();
}

QCoro::Task<> WebEngineRoomClient::stopLocalTrack(QString trackId)
{
    const QJsonObject arguments{{QStringLiteral("trackId"), trackId}};
    co_await call(QStringLiteral("stopLocalTrack"), arguments);
}

QCoro::Task<> WebEngineRoomClient::createRoom(QJsonObject roomOptions)
{
    const QJsonObject arguments{{QStringLiteral("options"), roomOptions}};
    co_await call(QStringLiteral("createRoom"), arguments);
}

QCoro::Task<> WebEngineRoomClient::prepareConnection(QString url, QString token)
{
    const QJsonObject arguments{{QStringLiteral("url"), url}, {QStringLiteral("token"), token}};
    co_await call(QStringLiteral("prepare"), arguments);
}

QCoro::Task<> WebEngineRoomClient::connectRoom(QString url, QString token, QJsonObject connectOptions)
{
    const QJsonObject arguments{{QStringLiteral("url"), url},
                                {QStringLiteral("token"), token},
                                {QStringLiteral("options"), connectOptions}};
    co_await call(QStringLiteral("connect"), arguments);
}

QCoro::Task<> WebEngineRoomClient::disconnectRoom()
{
    // With no page there is no room to leave; returning here spares the caller the exception that
    // call() would throw.
    if (!m_surface)
        co_return;
    const QJsonObject arguments;
    co_await call(QStringLiteral("disconnect"), arguments);
}

QCoro::Task<> WebEngineRoomClient::setMicrophoneEnabled(bool enabled)
{
    const QJsonObject arguments{{QStringLiteral("enabled"), enabled}};
    co_await call(QStringLiteral("setMicrophone"), arguments);
}

QCoro::Task<> WebEngineRoomClient::setCameraEnabled(bool enabled)
{
    const QJsonObject arguments{{QStringLiteral("enabled"), enabled}};
    co_await call(QStringLiteral("setCamera"), arguments);
}

QCoro::Task<> WebEngineRoomClient::startScreenShare(QJsonObject captureOptions)
{
    const QJsonObject arguments{{QStringLiteral("options"), captureOptions}};
    co_await call(QStringLiteral("startScreenShare"), arguments);
}

QCoro::Task<> WebEngineRoomClient::stopScreenShare()
{
    const QJsonObject arguments;
    co_await call(QStringLiteral("stopScreenShare"), arguments);
}

QCoro::Task<> WebEngineRoomClient::switchCameraPosition(QString facingMode)
{
    const QJsonObject arguments{{QStringLiteral("facingMode"), facingMode}};
    co_await call(QStringLiteral("switchCameraPosition"), arguments);
}

std::optional<QString> WebEngineRoomClient::selectedDevice(QString kind) const
{
    // value() alone would give an empty string both for a kind not reported and for one reported
    // with an empty id.
    if (!m_selected.contains(kind))
        return std::nullopt;
    return m_selected.value(kind);
}

QCoro::Task<> WebEngineRoomClient::selectDevice(QString kind, QString deviceId)
{
    const QJsonObject arguments{{QStringLiteral("kind"), kind}, {QStringLiteral("deviceId"), deviceId}};
    co_await call(QStringLiteral("selectDevice"), arguments);
}

// Only the publication's sid is sent; the participant's sid is unused here and in the two methods
// below.
void WebEngineRoomClient::setSubscribed(QString, QString publicationSid, bool subscribed)
{
    send(QStringLiteral("subscribe"),
         {{QStringLiteral("publicationSid"), publicationSid}, {QStringLiteral("subscribed"), subscribed}});
}

void WebEngineRoomClient::setPreferredFps(QString, QString publicationSid, int fps)
{
    send(QStringLiteral("preferFps"),
         {{QStringLiteral("publicationSid"), publicationSid}, {QStringLiteral("fps"), fps}});
}

void WebEngineRoomClient::setPreferredQuality(QString, QString publicationSid, QString quality)
{
    send(QStringLiteral("preferQuality"),
         {{QStringLiteral("publicationSid"), publicationSid}, {QStringLiteral("quality"), quality}});
}

namespace {

QJsonObject areaOf(const QRectF &rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

} // namespace

// A tile at (0, 0) sized 200 x 100 in a list visible from (0, 50) sized 400 x 300 shows (0, 50)
// sized 200 x 50. The full rect is sent along with that part, so the page can tell the video's
// size from its cut. When nothing is visible both areas are zero.
void WebEngineRoomClient::placeVideo(QString publicationSid, QRectF rect, QRectF visible, qreal cornerRadius)
{
    const QRectF shown = visible.intersected(rect);
    send(QStringLiteral("placeVideo"), {{QStringLiteral("publicationSid"), publicationSid},
                                        {QStringLiteral("rect"), areaOf(shown.isEmpty() ? QRectF() : rect)},
                                        {QStringLiteral("visible"), areaOf(shown)},
                                        {QStringLiteral("radius"), cornerRadius}});
}

void WebEngineRoomClientFactory::setHost(QQuickItem *host)
{
    surfaceHost = host;
}

QQuickItem *WebEngineRoomClientFactory::host()
{
    return surfaceHost;
}

// Each call makes a separate client under the host set last. With no host the client is still
// returned, and the failure shows only when a call needs the page.
std::shared_ptr<RoomClient> WebEngineRoomClientFactory::create()
{
    return std::make_shared<WebEngineRoomClient>(surfaceHost);
}
