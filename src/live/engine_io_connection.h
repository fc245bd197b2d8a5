#pragma once

#include "live/engine_io_handshake.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

class Logger;
class QWebSocket;

// One Engine.IO (revision 4) link over a WebSocket, WebSocket transport only.
// The server pings and this side answers; a link that hears no ping within
// pingInterval + pingTimeout is declared dead. Frames the server gets wrong
// are logged and dropped. One object serves one open(); make a new one to
// connect again.
//
// One socket read can bring thousands of frames. They are taken into a queue
// and handled in arrival order a slice at a time (at most framesPerTurn, or
// what a few milliseconds allow), the event loop running between slices, so
// a burst never holds the thread for a time that grows with its size. A ping
// is answered as it arrives, ahead of the frames still waiting; a link that
// ends (a close packet, the transport lost) reports `closed` only after the
// frames that came before its end have been handled.
class EngineIoConnection : public QObject {
    Q_OBJECT

public:
    enum class SendResult { sent, notOpen, tooLarge };
    // The largest WebSocket message (and frame) taken from the server; a larger
    // one closes the link, as a transport close. The service takes a message of
    // at most 1,000,000 bytes from a client (the maxPayload of its handshake)
    // and passes it on inside a short envelope, so nothing it relays comes near
    // this. A frame whose header declares more is refused before its payload
    // is read; a message split into frames is refused once the frames that
    // came pass the bound, so the GUI thread never reads more than this of one.
    static constexpr qint64 maxIncomingMessageBytes = 2 * 1024 * 1024;
    // The most frames handled in one turn of the event loop.
    static constexpr int framesPerTurn = 64;
    // A turn also ends once it has spent this long, after at least one frame.
    static constexpr qint64 sliceBudgetMs = 5;
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    explicit EngineIoConnection(std::shared_ptr<Logger> logger, QObject *parent = nullptr);
    ~EngineIoConnection() override;

    // The WebSocket address of the Engine.IO endpoint: ws for http or ws, wss
    // for https or wss, the given path, and the address's own query followed
    // by EIO=4&transport=websocket. Any other scheme throws an Exception.
    static QUrl endpoint(const QUrl &address, const QString &path);

    // Starts the WebSocket handshake with the extra headers. A header with an
    // empty value is sent with an empty value; a header whose name is not an
    // HTTP token or whose value holds a line break or NUL is left out and logged.
    void open(const QUrl &endpoint, const Headers &headers);
    // Sends one Engine.IO message. A frame larger than the server's maxPayload
    // is not sent.
    SendResult send(const QString &message);
    // Closes the link from this side; `closed` is not emitted for it.
    void close();

    bool isOpen() const { return m_state == State::open && !m_ending; }
    const EngineIoHandshake &handshake() const { return m_handshake; }

signals:
    void opened();
    void messageReceived(const QString &message);
    // The link ended without close() being called: "transport error",
    // "transport close", "ping timeout" or "parse error". Emitted once, always
    // from the event loop, never from inside a call made on this object, after
    // every message received before the end.
    void closed(const QString &reason);

private:
    enum class State { idle, handshaking, open, closed };

    void onTextFrame(const QString &frame);
    void handleSoon();
    void handleSlice();
    void handleFrame(const QString &frame);
    void finishEnding();
    void onOpenPacket(const QString &data);
    void onPing(const QString &data);
    void restartHeartbeat();
    void drop(const QString &reason, qsizetype frameSize);
    void fail(const QString &reason);

    std::shared_ptr<Logger> m_logger;
    QWebSocket *m_socket;
    QTimer m_heartbeat;
    State m_state = State::idle;
    EngineIoHandshake m_handshake;
    // Frames received and not yet handled, oldest first.
    QList<QString> m_frames;
    bool m_sliceQueued = false;
    // The link is gone and the frames received before its end are still being handled.
    bool m_ending = false;
    QString m_endReason;
};
