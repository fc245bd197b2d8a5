#pragma once

#include "live/reconnection_backoff.h"
#include "live/socket_io_client_options.h"
#include "live/socket_io_packet.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class EngineIoConnection;
class Logger;

// A Socket.IO (protocol 5) client socket on one namespace over Engine.IO 4,
// WebSocket transport only; every instance holds its own connection.
//
// It connects on construction (unless told not to), reconnects by itself after
// a lost connection with growing randomised delays, and queues emits made while
// not connected: they leave in order on the next connection, before
// `connected` is emitted. A DISCONNECT or CONNECT_ERROR from the server, or
// disconnectFromServer(), ends reconnection until connectToServer() is called
// again. Everything is delivered on the thread that owns the object; frames the
// server gets wrong are logged and dropped.
class SocketIoClient : public QObject {
    Q_OBJECT

public:
    using EventHandler = std::function<void(const QJsonArray &arguments)>;
    // Answers a server event that asked for an acknowledgement; the first call
    // sends, later calls and calls after the connection ended do nothing.
    using Reply = std::function<void(const QJsonArray &values)>;
    using EventHandlerWithReply = std::function<void(const QJsonArray &arguments, const Reply &reply)>;
    // Called once with the values the server acknowledged with.
    using AckCallback = std::function<void(const QJsonArray &values)>;
    // Called once, later on the event loop, for an acknowledgement that will not come.
    using AckLost = std::function<void()>;

    explicit SocketIoClient(SocketIoClientOptions options, std::shared_ptr<Logger> logger = {},
                            QObject *parent = nullptr);
    ~SocketIoClient() override;

    // Starts connecting when neither connected nor already trying.
    void connectToServer();
    // Sends DISCONNECT when connected, closes the link and stops reconnecting.
    // Emits `disconnected` with "io client disconnect" when it was connected.
    // Queued emits stay queued for a later connectToServer().
    void disconnectFromServer();

    bool isConnected() const { return m_state == State::connected; }
    // Connected, connecting, or waiting for the next attempt.
    bool isActive() const { return m_state != State::idle; }
    // The namespace session id of the current connection; empty when none.
    const QString &id() const { return m_sid; }

    // Handlers of one event run in the order they were added, after `eventReceived`.
    void on(const QString &event, EventHandler handler);
    void onWithReply(const QString &event, EventHandlerWithReply handler);

    // Sends the event with the arguments now when connected, otherwise on the
    // next connection. A reserved event name ("connect", "disconnect" ...) or a
    // packet larger than the server accepts is not sent and reported through
    // `emitFailed`; its callback is then never called.
    void emitEvent(const QString &event, const QJsonArray &arguments = {});
    void emitEvent(const QString &event, const QJsonArray &arguments, AckCallback callback);
    // The same with a limit: when no acknowledgement has come `limit` after this
    // call, or the connection the packet left on is lost first, `lost` runs
    // instead of `callback`; a packet still queued then is not sent, and a late
    // acknowledgement is dropped.
    void emitEvent(const QString &event, const QJsonArray &arguments, AckCallback callback,
                   std::chrono::milliseconds limit, AckLost lost);

    // The arguments for emitting one value: a list is spread into several
    // arguments, null or undefined gives none, anything else is one argument.
    static QJsonArray argumentsOf(const QJsonValue &data);

signals:
    void connected();
    // "io server disconnect", "io client disconnect", "transport close",
    // "transport error" or "ping timeout".
    void disconnected(const QString &reason);
    // An attempt failed ("timeout", "transport error" ...) or the server refused
    // the namespace; then `data` holds what the server sent beside its message.
    void connectError(const QString &message, const QJsonValue &data);
    void eventReceived(const QString &event, const QJsonArray &arguments);
    // The next attempt, counted from 1 since the last connection, waits `delayMs`.
    void reconnectScheduled(int attempt, int delayMs);
    // The configured number of attempts ran out.
    void reconnectFailed();
    void emitFailed(const QString &event, const QString &reason);

private:
    enum class State { idle, connecting, connected, waitingToReconnect };

    struct Outgoing {
        QString event;
        SocketIoPacket packet;
    };

    void startAttempt();
    void dropEngine();
    void failAttempt(const QString &reason);
    void reconnectUnlessStopped();
    void forgetConnection();

    void onEngineOpened();
    void onEngineClosed(const QString &reason);
    void onMessage(const QString &text);
    void onConnectPacket(const SocketIoPacket &packet);
    void onConnectErrorPacket(const SocketIoPacket &packet);
    void onDisconnectPacket();
    void onEventPacket(const SocketIoPacket &packet);
    void onAckPacket(const SocketIoPacket &packet);

    // The acknowledgement id of the packet, if it asks for one.
    std::optional<qint64> enqueue(const QString &event, const QJsonArray &arguments, AckCallback callback);
    void guardAck(qint64 id, std::chrono::milliseconds limit, AckLost lost);
    // Ends the guard of an acknowledgement; its lost handler, none when it had no guard.
    AckLost dropGuard(qint64 id);
    void expireAck(qint64 id);
    void reportLost(AckLost lost);
    void sendOutgoing(const Outgoing &outgoing);
    void flushQueue();
    Reply replyFor(std::optional<qint64> id);
    void dropFrame(const QString &reason);

    SocketIoClientOptions m_options;
    std::shared_ptr<Logger> m_logger;
    QString m_namespace;
    QUrl m_endpoint;
    ReconnectionBackoff m_backoff;
    State m_state = State::idle;
    EngineIoConnection *m_engine = nullptr;
    QTimer m_attemptTimer;
    QTimer m_reconnectTimer;
    QString m_sid;
    // Tells replies of an earlier connection from those of the current one.
    quint64 m_connectionSerial = 0;
    qint64 m_nextAckId = 0;
    QHash<qint64, AckCallback> m_acks;
    // Acknowledgement ids sent on the current connection; a lost connection
    // can no longer answer them.
    QSet<qint64> m_sentAcks;
    // Acknowledgements with a limit: what runs when they do not come, and the limit's timer.
    struct AckGuard {
        AckLost lost;
        QTimer *timer = nullptr;
    };
    QHash<qint64, AckGuard> m_ackGuards;
    QList<Outgoing> m_queue;
    QHash<QString, QList<EventHandlerWithReply>> m_handlers;
};
