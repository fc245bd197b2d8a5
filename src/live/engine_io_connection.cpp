/*
 * Runs the client end of one Engine.IO link over a WebSocket, from the handshake to a single end.
 * Text frames enter a queue that is worked off in short slices on the event loop, so a burst of
 * messages leaves room for other events; pings on an open link bypass it. The state goes from idle
 * through handshaking to open and closed, and no step leads back, so a new link needs a new
 * object. When the link fails, messages already queued are still delivered before `closed` is
 * emitted, whereas a local close discards them.
 */
#include "live/engine_io_connection.h"

#include "core/failures.h"
#include "core/logger.h"

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>

namespace {

// The first character of a text frame is its type and the rest is data: "4hi" is a message
// carrying "hi".
enum PacketType : char16_t {
    openPacket = u'0',
    closePacket = u'1',
    pingPacket = u'2',
    pongPacket = u'3',
    messagePacket = u'4',
    upgradePacket = u'5',
    noopPacket = u'6',
};

// The characters HTTP allows in a header name; the ranges are spelled out so that the locale has
// no say.
bool isTokenChar(char c)
{
    static const QByteArray extra("!#$%&'*+-.^_`|~");
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || extra.contains(c);
}

bool isValidHeaderName(const QByteArray &name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), isTokenChar);
}

// A line break inside a value would end the header and let the rest be read as a further header
// line.
bool isValidHeaderValue(const QByteArray &value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

} // namespace

EngineIoConnection::EngineIoConnection(std::shared_ptr<Logger> logger, QObject *parent)
    : QObject(parent)
    , m_logger(std::move(logger))
    , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    m_socket->setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
    m_socket->setMaxAllowedIncomingFrameSize(maxIncomingMessageBytes);
    m_heartbeat.setSingleShot(true);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        m_logger->warning(QStringLiteral("Engine.IO: no ping from the server in time, closing the link."));
        fail(QStringLiteral("ping timeout"));
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &EngineIoConnection::onTextFrame);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &frame) {
        drop(QStringLiteral("binary frames are not supported"), frame.size());
    });
    const auto socketError = qOverload<QAbstractSocket::SocketError>(&QWebSocket::error);
    // A disconnect may follow an error; `fail` keeps only the first reason, so the end is then
    // still reported as a transport error.
    connect(m_socket, socketError, this, [this](QAbstractSocket::SocketError) {
        m_logger->warning(QStringLiteral("Engine.IO: WebSocket error: ") + m_socket->errorString());
        fail(QStringLiteral("transport error"));
    });
    connect(m_socket, &QWebSocket::disconnected, this, [this] { fail(QStringLiteral("transport close")); });
}

EngineIoConnection::~EngineIoConnection() = default;

// Turns a web address into the WebSocket one, replacing its path and keeping its own query items.
// The two protocol items are removed before being added, so neither appears twice: the query
// "EIO=3&x=1" becomes "x=1&EIO=4&transport=websocket".
QUrl EngineIoConnection::endpoint(const QUrl &address, const QString &path)
{
    QUrl url = address;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        url.setScheme(QStringLiteral("wss"));
    else if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        url.setScheme(QStringLiteral("ws"));
    else
        throw Exception(QStringLiteral("The live channel's address must be an http, https, ws or wss "
                                       "address, not \"%1\".")
                            .arg(scheme));
    url.setPath(path);
    QUrlQuery query(address);
    query.removeAllQueryItems(QStringLiteral("EIO"));
    query.removeAllQueryItems(QStringLiteral("transport"));
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    url.setQuery(query);
    // A WebSocket address may not carry a fragment.
    url.setFragment(QString());
    return url;
}

void EngineIoConnection::open(const QUrl &endpoint, const Headers &headers)
{
    if (m_state != State::idle)
        throw StateError(QStringLiteral("an Engine.IO connection opens only once"));
    QNetworkRequest request(endpoint);
    for (const auto &[name, value] : headers) {
        if (!isValidHeaderName(name) || !isValidHeaderValue(value)) {
            // The name is percent-encoded because it may hold line breaks or control characters
            // that would garble the log.
            m_logger->error(
                QStringLiteral("Engine.IO: extra header \"%1\" is not valid HTTP and is left out.")
                    .arg(QString::fromLatin1(name.toPercentEncoding())));
            continue;
        }
        // QNetworkRequest drops a header whose value is a null byte array, so
        // an empty value is always handed over as a non-null empty one.
        request.setRawHeader(name, value.isNull() ? QByteArray("") : value);
    }
    m_state = State::handshaking;
    m_socket->open(request);
}

EngineIoConnection::SendResult EngineIoConnection::send(const QString &message)
{
    if (!isOpen())
        return SendResult::notOpen;
    const QString frame = QChar(messagePacket) + message;
    // The limit is compared in UTF-8 bytes with the type character included, not in characters:
    // "éé" makes a frame of 1 + 2 + 2 = 5 bytes, too large for a limit of 4.
    if (m_handshake.maxPayload && frame.toUtf8().size() > *m_handshake.maxPayload)
        return SendResult::tooLarge;
    m_socket->sendTextMessage(frame);
    return SendResult::sent;
}

void EngineIoConnection::close()
{
    if (m_state == State::closed)
        return;
    // Set before the socket is touched: the `disconnected` signal that follows then finds the link
    // closed in `fail`, so a local close does not itself lead to `closed`.
    m_state = State::closed;
    m_frames.clear();
    m_heartbeat.stop();
    // A closing handshake needs an established WebSocket; one still being
    // set up is simply dropped.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->close();
    else
        m_socket->abort();
}

void EngineIoConnection::onTextFrame(const QString &frame)
{
    if (m_state == State::closed || m_ending)
        return;
    // The server counts the time to the pong from its ping: frames waiting
    // in the queue must not delay it.
    if (m_state == State::open && !frame.isEmpty() && frame.at(0) == QChar(pingPacket)) {
        onPing(frame.mid(1));
        return;
    }
    m_frames.append(frame);
    handleSoon();
}

// At most one slice is waiting at a time, however many frames arrive before it runs.
void EngineIoConnection::handleSoon()
{
    if (m_sliceQueued)
        return;
    m_sliceQueued = true;
    QMetaObject::invokeMethod(this, &EngineIoConnection::handleSlice, Qt::QueuedConnection);
}

void EngineIoConnection::handleSlice()
{
    m_sliceQueued = false;
    // A slot on `messageReceived` or `opened` may delete this connection, so no member may be
    // touched after a frame until this pointer has been checked.
    QPointer<EngineIoConnection> self(this);
    QElapsedTimer spent;
    spent.start();
    for (int handled = 0; m_state != State::closed && !m_frames.isEmpty(); ++handled) {
        // At least one frame is handled before time counts, so even a slow one cannot stall the
        // queue. The limits are checked only while frames remain, so a new slice is queued only
        // when there is work for it.
        if (handled == framesPerTurn || (handled > 0 && spent.elapsed() >= sliceBudgetMs)) {
            handleSoon();
            return;
        }
        // The frame leaves the queue before it is handled, so a handler that clears the queue does
        // not destroy the frame it is reading.
        handleFrame(m_frames.takeFirst());
        if (!self)
            return;
    }
    // If the last frame itself ended the link, `fail` found the queue empty and has already
    // finished; the state check keeps `closed` from being emitted twice.
    if (m_ending && m_state != State::closed)
        finishEnding();
}

void EngineIoConnection::handleFrame(const QString &frame)
{
    if (frame.isEmpty()) {
        drop(QStringLiteral("empty frame"), 0);
        return;
    }
    const char16_t type = frame.at(0).unicode();
    // Once the link has ended, only the messages it brought before are delivered.
    if (m_ending && type != messagePacket)
        return;
    const QString data = frame.mid(1);
    switch (type) {
    case openPacket:
        onOpenPacket(data);
        break;
    case closePacket:
        // Whatever came after the close packet is discarded, and with the queue empty `fail`
        // finishes at once.
        m_frames.clear();
        fail(QStringLiteral("transport close"));
        break;
    case pingPacket:
        onPing(data);
        break;
    case messagePacket:
        if (m_state == State::open)
            emit messageReceived(data);
        else
            drop(QStringLiteral("message before the open packet"), frame.size());
        break;
    case pongPacket:
    case upgradePacket:
    case noopPacket:
        break;
    default:
        drop(QStringLiteral("unknown packet type"), frame.size());
        break;
    }
}

void EngineIoConnection::onOpenPacket(const QString &data)
{
    if (m_state != State::handshaking) {
        drop(QStringLiteral("a second open packet"), data.size() + 1);
        return;
    }
    try {
        m_handshake = EngineIoHandshake::fromJson(data);
    } catch (const Exception &error) {
        m_logger->error(QStringLiteral("Engine.IO: unreadable open packet: ") + error.message());
        m_frames.clear();
        fail(QStringLiteral("parse error"));
        return;
    }
    // The state and the heartbeat are set before the signal, so a slot sees an open link, and one
    // that closes it also stops the timer.
    m_state = State::open;
    restartHeartbeat();
    emit opened();
}

// Reached directly for an open link, or through the queue for a ping that arrived before the open
// packet was handled. The pong returns the ping's data: "2abc" is answered with "3abc".
void EngineIoConnection::onPing(const QString &data)
{
    if (m_state != State::open) {
        drop(QStringLiteral("ping before the open packet"), data.size() + 1);
        return;
    }
    m_socket->sendTextMessage(QChar(pongPacket) + data);
    restartHeartbeat();
}

void EngineIoConnection::restartHeartbeat()
{
    // Starting a running timer begins its wait anew. With an interval of 25 s and a timeout of 20
    // s, the link fails after 45 s without a ping.
    m_heartbeat.start(m_handshake.pingInterval + m_handshake.pingTimeout);
}

void EngineIoConnection::drop(const QString &reason, qsizetype frameSize)
{
    m_logger->warning(QStringLiteral("Engine.IO: dropped a frame of %1 characters from the server: %2.")
                          .arg(frameSize)
                          .arg(reason));
}

// The frames received before the end are still handled; `closed` follows them.
void EngineIoConnection::fail(const QString &reason)
{
    if (m_state == State::closed || m_ending)
        return;
    // Set before the abort, which can emit `disconnected` and so call this method again; that
    // second call returns above and the first reason stands.
    m_ending = true;
    m_endReason = reason;
    m_heartbeat.stop();
    m_socket->abort();
    // Otherwise the slice that is queued or running delivers the remaining messages and finishes
    // the end itself.
    if (m_frames.isEmpty())
        finishEnding();
}

void EngineIoConnection::finishEnding()
{
    m_state = State::closed;
    // Emitted from the event loop, so a slot that deletes the connection does not do so inside a
    // socket signal or a running slice.
    QMetaObject::invokeMethod(
        this, [this, reason = m_endReason] { emit closed(reason); }, Qt::QueuedConnection);
}
