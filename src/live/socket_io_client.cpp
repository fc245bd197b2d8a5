/*
 * Drives one namespace through the states idle, connecting, connected and waitingToReconnect, with
 * one engine connection at a time. An attempt opens the engine, sends CONNECT once it is open, and
 * succeeds when the server's CONNECT brings a session id; one timer bounds all of it. Emits go to
 * the engine while connected and to m_queue otherwise. A pending acknowledgement is spread by id
 * over m_acks, m_sentAcks and m_ackGuards, which must be kept in step. Listeners may call back
 * into the object or destroy it, so the connection state is set before a signal goes out, and a
 * QPointer is tested where work follows.
 */
#include "live/socket_io_client.h"

#include "api/live_log.h"
#include "core/failures.h"
#include "core/logger.h"
#include "live/engine_io_connection.h"

#include <QJsonObject>
#include <QPointer>

namespace {

// The path of the URL names the namespace, "/chat" for example, and not the endpoint's path, which
// comes from m_options.path.
QString namespaceOf(const QUrl &url)
{
    const QString path = url.path();
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QString withTrailingSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

// The later members are built from m_options, since `options` has been moved from by then;
// m_options must stay declared before them.
SocketIoClient::SocketIoClient(SocketIoClientOptions options, std::shared_ptr<Logger> logger, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_logger(logger ? std::move(logger)
                      : std::make_shared<Logger>(liveLog(), QStringLiteral("SocketIoClient")))
    , m_namespace(namespaceOf(m_options.url))
    , m_endpoint(EngineIoConnection::endpoint(m_options.url, withTrailingSlash(m_options.path)))
    , m_backoff(m_options.reconnectionDelay, m_options.reconnectionDelayMax, m_options.randomizationFactor)
{
    m_attemptTimer.setSingleShot(true);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_attemptTimer, &QTimer::timeout, this, [this] { failAttempt(QStringLiteral("timeout")); });
    connect(&m_reconnectTimer, &QTimer::timeout, this, &SocketIoClient::startAttempt);
    // This first attempt begins before the creator can connect any slot.
    if (m_options.autoConnect)
        connectToServer();
}

// Lost handlers of acknowledgements still pending do not run: their timers and queued calls belong
// to this object.
SocketIoClient::~SocketIoClient()
{
    dropEngine();
}

void SocketIoClient::connectToServer()
{
    // While waiting to reconnect this does nothing either, so a call does not shorten the delay.
    if (m_state != State::idle)
        return;
    m_backoff.reset();
    startAttempt();
}

void SocketIoClient::disconnectFromServer()
{
    const bool wasConnected = m_state == State::connected;
    m_attemptTimer.stop();
    m_reconnectTimer.stop();
    // Must precede dropEngine, which closes the link the packet leaves on.
    if (wasConnected)
        m_engine->send(SocketIoPacket::disconnectFrom(m_namespace).encode());
    dropEngine();
    m_state = State::idle;
    // Without a namespace connection no acknowledgement id has been marked as sent, so there is
    // nothing to forget.
    if (!wasConnected)
        return;
    forgetConnection();
    m_logger->info(QStringLiteral("Socket.IO: disconnected by the client."));
    emit disconnected(QStringLiteral("io client disconnect"));
}

void SocketIoClient::on(const QString &event, EventHandler handler)
{
    // The reply is discarded, so an event that asks for an acknowledgement gets none from a
    // handler added here.
    onWithReply(event, [handler = std::move(handler)](const QJsonArray &arguments, const Reply &) {
        handler(arguments);
    });
}

void SocketIoClient::onWithReply(const QString &event, EventHandlerWithReply handler)
{
    m_handlers[event].append(std::move(handler));
}

void SocketIoClient::emitEvent(const QString &event, const QJsonArray &arguments)
{
    enqueue(event, arguments, {});
}

void SocketIoClient::emitEvent(const QString &event, const QJsonArray &arguments, AckCallback callback)
{
    enqueue(event, arguments, std::move(callback));
}

void SocketIoClient::emitEvent(const QString &event, const QJsonArray &arguments, AckCallback callback,
                               std::chrono::milliseconds limit, AckLost lost)
{
    // The limit starts now, so time spent in the queue counts against it.
    if (const std::optional<qint64> id = enqueue(event, arguments, std::move(callback)))
        guardAck(*id, limit, std::move(lost));
}

void SocketIoClient::guardAck(qint64 id, std::chrono::milliseconds limit, AckLost lost)
{
    // enqueue returns the id even when the packet proved too large and its callback was already
    // removed; such a packet gets no guard.
    if (!m_acks.contains(id))
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, id] { expireAck(id); });
    timer->start(limit);
    m_ackGuards.insert(id, AckGuard{std::move(lost), timer});
}

SocketIoClient::AckLost SocketIoClient::dropGuard(qint64 id)
{
    // An id without a guard yields an empty one, with a null timer and no handler. deleteLater is
    // needed because expireAck gets here from the timer's own timeout signal.
    AckGuard guard = m_ackGuards.take(id);
    if (guard.timer)
        guard.timer->deleteLater();
    return std::move(guard.lost);
}

// Clears the id everywhere before reporting: a queued packet is then not sent, and a late
// acknowledgement finds no callback and is dropped. Packets without an id hold an empty optional,
// which equals no id.
void SocketIoClient::expireAck(qint64 id)
{
    m_acks.remove(id);
    m_sentAcks.remove(id);
    m_queue.removeIf([id](const Outgoing &outgoing) { return outgoing.packet.id == id; });
    reportLost(dropGuard(id));
}

void SocketIoClient::reportLost(AckLost lost)
{
    // Queued so that the handler cannot re-enter the caller, such as the loop over m_sentAcks in
    // forgetConnection.
    if (lost)
        QMetaObject::invokeMethod(this, std::move(lost), Qt::QueuedConnection);
}

QJsonArray SocketIoClient::argumentsOf(const QJsonValue &data)
{
    // [1, 2] becomes two arguments; to send a list as one argument, wrap it as [[1, 2]].
    if (data.isArray())
        return data.toArray();
    if (data.isNull() || data.isUndefined())
        return {};
    return QJsonArray{data};
}

// Overwrites m_engine, so the previous engine must have been dropped. The state, the slots and the
// timer are set up before open(), so that a failure reported from within it is handled like a
// later one.
void SocketIoClient::startAttempt()
{
    m_state = State::connecting;
    m_engine = new EngineIoConnection(m_logger, this);
    connect(m_engine, &EngineIoConnection::opened, this, &SocketIoClient::onEngineOpened);
    connect(m_engine, &EngineIoConnection::messageReceived, this, &SocketIoClient::onMessage);
    connect(m_engine, &EngineIoConnection::closed, this, &SocketIoClient::onEngineClosed);
    m_attemptTimer.start(m_options.timeout);
    m_engine->open(m_endpoint, m_options.extraHeaders);
}

void SocketIoClient::dropEngine()
{
    if (!m_engine)
        return;
    // Disconnected first, so that close() cannot lead back into onEngineClosed. Deletion is
    // deferred because the caller may be running inside a signal of this engine.
    m_engine->disconnect(this);
    m_engine->close();
    m_engine->deleteLater();
    m_engine = nullptr;
}

void SocketIoClient::failAttempt(const QString &reason)
{
    m_attemptTimer.stop();
    dropEngine();
    m_state = State::waitingToReconnect;
    m_logger->warning(QStringLiteral("Socket.IO: connection attempt failed: %1.").arg(reason));
    QPointer<SocketIoClient> self(this);
    emit connectError(reason, QJsonValue());
    if (self)
        reconnectUnlessStopped();
}

// Runs after a loss or a failed attempt has been reported, so a listener that
// called disconnectFromServer() or connectToServer() meanwhile wins.
void SocketIoClient::reconnectUnlessStopped()
{
    if (m_state != State::waitingToReconnect)
        return;
    if (!m_options.reconnection) {
        m_state = State::idle;
        return;
    }
    // Only attempts scheduled below are counted, not the one that began the series: a limit of 3
    // allows the first attempt and three more, and a limit of 0 gives up after the first failure.
    if (m_options.reconnectionAttempts && m_backoff.attempts() >= *m_options.reconnectionAttempts) {
        m_state = State::idle;
        m_logger->warning(QStringLiteral("Socket.IO: giving up after %1 reconnection attempt(s).")
                              .arg(m_backoff.attempts()));
        emit reconnectFailed();
        return;
    }
    // nextDelay counts the attempt, so attempts() read afterwards is its number from 1.
    const std::chrono::milliseconds delay = m_backoff.nextDelay();
    m_reconnectTimer.start(delay);
    emit reconnectScheduled(m_backoff.attempts(), int(delay.count()));
}

// Touches only ids that were sent. Packets still in m_queue keep their callbacks and guards for
// the next connection. A sent one without a guard loses its callback silently.
void SocketIoClient::forgetConnection()
{
    m_sid.clear();
    for (const qint64 id : std::as_const(m_sentAcks)) {
        m_acks.remove(id);
        reportLost(dropGuard(id));
    }
    m_sentAcks.clear();
}

void SocketIoClient::onEngineOpened()
{
    const QString connectPacket = SocketIoPacket::connectTo(m_namespace, m_options.auth).encode();
    // The state stays connecting until the server answers. Any other failed send is left to the
    // engine's closed signal or the attempt timer.
    if (m_engine->send(connectPacket) == EngineIoConnection::SendResult::tooLarge)
        failAttempt(QStringLiteral("the authentication object is larger than the server accepts"));
}

void SocketIoClient::onEngineClosed(const QString &reason)
{
    // Before the namespace is connected a closed link is a failed attempt and gives connectError;
    // afterwards it is a loss and gives disconnected.
    if (m_state == State::connecting) {
        failAttempt(reason);
        return;
    }
    dropEngine();
    if (m_state != State::connected)
        return;
    m_state = State::waitingToReconnect;
    forgetConnection();
    m_logger->info(QStringLiteral("Socket.IO: connection lost: %1.").arg(reason));
    QPointer<SocketIoClient> self(this);
    emit disconnected(reason);
    if (self)
        reconnectUnlessStopped();
}

void SocketIoClient::onMessage(const QString &text)
{
    SocketIoPacket packet;
    // A malformed frame costs only itself; the connection goes on.
    try {
        packet = SocketIoPacket::decode(text);
    } catch (const Exception &error) {
        dropFrame(error.message());
        return;
    }
    if (packet.nsp != m_namespace) {
        dropFrame(QStringLiteral("packet for another namespace"));
        return;
    }
    switch (packet.type) {
    case SocketIoPacket::Type::connect:
        onConnectPacket(packet);
        break;
    case SocketIoPacket::Type::connectError:
        onConnectErrorPacket(packet);
        break;
    case SocketIoPacket::Type::disconnect:
        onDisconnectPacket();
        break;
    case SocketIoPacket::Type::event:
        onEventPacket(packet);
        break;
    case SocketIoPacket::Type::ack:
        onAckPacket(packet);
        break;
    case SocketIoPacket::Type::binaryEvent:
    case SocketIoPacket::Type::binaryAck:
        dropFrame(QStringLiteral("binary packets are not supported"));
        break;
    }
}

void SocketIoClient::onConnectPacket(const SocketIoPacket &packet)
{
    const QJsonValue sid = packet.data.toObject().value(QStringLiteral("sid"));
    // Rejects a second CONNECT and one without a session id. In the latter case the attempt timer
    // keeps running and ends the attempt.
    if (m_state != State::connecting || !sid.isString() || sid.toString().isEmpty()) {
        dropFrame(QStringLiteral("unexpected CONNECT"));
        return;
    }
    m_attemptTimer.stop();
    m_state = State::connected;
    m_sid = sid.toString();
    ++m_connectionSerial;
    // Reset here and not when the engine opens, so delays keep growing against a server that
    // accepts links but does not complete the namespace.
    m_backoff.reset();
    m_logger->info(QStringLiteral("Socket.IO: connected."));
    QPointer<SocketIoClient> self(this);
    // Needs the connected state set above, or it would put everything back. A failed emit in it
    // may reach a listener that disconnects or destroys the client, hence the test before
    // announcing the connection.
    flushQueue();
    if (self && m_state == State::connected)
        emit connected();
}

void SocketIoClient::onConnectErrorPacket(const SocketIoPacket &packet)
{
    if (m_state != State::connecting) {
        dropFrame(QStringLiteral("CONNECT_ERROR while not connecting"));
        return;
    }
    const QJsonObject details = packet.data.toObject();
    const QString message =
        packet.data.isString() ? packet.data.toString() : details.value(QStringLiteral("message")).toString();
    m_attemptTimer.stop();
    dropEngine();
    // Going to idle makes a refusal final, unlike failAttempt, which schedules another attempt.
    m_state = State::idle;
    m_logger->warning(QStringLiteral("Socket.IO: the server refused the connection: %1").arg(message));
    emit connectError(message, details.value(QStringLiteral("data")));
}

void SocketIoClient::onDisconnectPacket()
{
    const bool wasConnected = m_state == State::connected;
    m_attemptTimer.stop();
    dropEngine();
    m_state = State::idle;
    const QString reason = QStringLiteral("io server disconnect");
    m_logger->info(QStringLiteral("Socket.IO: disconnected by the server."));
    // The server may also send this while the namespace is still connecting; that counts as a
    // refusal and is not retried.
    if (!wasConnected) {
        emit connectError(reason, QJsonValue());
        return;
    }
    forgetConnection();
    emit disconnected(reason);
}

void SocketIoClient::onEventPacket(const SocketIoPacket &packet)
{
    if (m_state != State::connected) {
        dropFrame(QStringLiteral("event before the namespace connected"));
        return;
    }
    const QString name = packet.eventName();
    const QJsonArray arguments = packet.eventArguments();
    const Reply reply = replyFor(packet.id);
    QPointer<SocketIoClient> self(this);
    emit eventReceived(name, arguments);
    // Works on a copy, so a handler may add others; those run from the next event on. All handlers
    // share one reply, and the first to call it answers.
    const QList<EventHandlerWithReply> handlers = m_handlers.value(name);
    for (const EventHandlerWithReply &handler : handlers) {
        if (!self)
            return;
        handler(arguments, reply);
    }
}

void SocketIoClient::onAckPacket(const SocketIoPacket &packet)
{
    const qint64 id = *packet.id;
    // Removed from all three tables before the callback runs, so it runs once at most and may
    // freely emit again.
    const AckCallback callback = m_acks.take(id);
    m_sentAcks.remove(id);
    dropGuard(id);
    if (!callback) {
        dropFrame(QStringLiteral("acknowledgement for an unknown id"));
        return;
    }
    callback(packet.data.toArray());
}

std::optional<qint64> SocketIoClient::enqueue(const QString &event, const QJsonArray &arguments,
                                              AckCallback callback)
{
    if (SocketIoPacket::isReservedEventName(event)) {
        m_logger->error(
            QStringLiteral("Socket.IO: \"%1\" is a reserved event name and is not sent.").arg(event));
        emit emitFailed(event, QStringLiteral("reserved event name"));
        return std::nullopt;
    }
    std::optional<qint64> id;
    if (callback) {
        // Ids are not restarted on a new connection, so an old acknowledgement cannot match a
        // newer callback.
        id = m_nextAckId++;
        m_acks.insert(*id, std::move(callback));
    }
    const Outgoing outgoing{event, SocketIoPacket::eventOf(m_namespace, event, arguments, id)};
    if (m_state == State::connected)
        sendOutgoing(outgoing);
    else
        m_queue.append(outgoing);
    return id;
}

void SocketIoClient::sendOutgoing(const Outgoing &outgoing)
{
    const std::optional<qint64> id = outgoing.packet.id;
    switch (m_engine->send(outgoing.packet.encode())) {
    // Marked only once sent: this is what makes a lost connection give up on the id, while a
    // packet put back below keeps waiting.
    case EngineIoConnection::SendResult::sent:
        if (id)
            m_sentAcks.insert(*id);
        break;
    case EngineIoConnection::SendResult::notOpen:
        // The link has just died and its loss is on its way: the next
        // connection takes the packet.
        m_queue.append(outgoing);
        break;
    case EngineIoConnection::SendResult::tooLarge:
        if (id) {
            m_acks.remove(*id);
            // The lost handler is discarded unrun, as emitFailed reports the packet. Only a packet
            // that was queued first can have a guard here.
            dropGuard(*id);
        }
        m_logger->error(QStringLiteral("Socket.IO: \"%1\" is larger than the server accepts and is not sent.")
                            .arg(outgoing.event));
        emit emitFailed(outgoing.event, QStringLiteral("payload too large"));
        break;
    }
}

void SocketIoClient::flushQueue()
{
    // Emptied first, so packets that find the link closed gather in m_queue and are not retried in
    // this loop.
    QList<Outgoing> pending = std::exchange(m_queue, {});
    QPointer<SocketIoClient> self(this);
    for (qsizetype index = 0; index < pending.size(); ++index) {
        if (!self)
            return;
        // With a, b and c pending, if a fails and its listener disconnects and emits d, the queue
        // becomes b, c, d.
        if (m_state != State::connected) {
            // A listener of a failed emit ended the connection: the rest waits
            // for the next one, still ahead of anything emitted since.
            m_queue = pending.mid(index) + m_queue;
            return;
        }
        sendOutgoing(pending.at(index));
    }
}

SocketIoClient::Reply SocketIoClient::replyFor(std::optional<qint64> id)
{
    if (!id)
        return [](const QJsonArray &) {};
    // Shared because copies of the reply must agree on whether it was used.
    auto answered = std::make_shared<bool>(false);
    return [self = QPointer<SocketIoClient>(this), id = *id, serial = m_connectionSerial,
            answered](const QJsonArray &values) {
        if (*answered)
            return;
        *answered = true;
        // The server's ids belong to one connection: without the serial, a late reply to event 5
        // could answer another event 5 after a reconnect.
        if (!self || self->m_state != State::connected || self->m_connectionSerial != serial)
            return;
        self->m_engine->send(SocketIoPacket::ackOf(self->m_namespace, id, values).encode());
    };
}

void SocketIoClient::dropFrame(const QString &reason)
{
    m_logger->warning(QStringLiteral("Socket.IO: dropped a packet from the server: %1.").arg(reason));
}
