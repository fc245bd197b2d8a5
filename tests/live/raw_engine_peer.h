#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QWebSocketServer>

class QWebSocket;

// A hand-driven Engine.IO server on a loopback WebSocket: the test writes
// every frame itself, so it can send what a real server never would.
class RawEnginePeer : public QObject {
    Q_OBJECT

public:
    explicit RawEnginePeer(QObject *parent = nullptr);

    bool listen();
    QUrl url() const;

    // Waits for the next client connection (counting from 0); null when none came.
    QWebSocket *waitForConnection(int index, int timeoutMs = 5000);
    int connectionCount() const { return int(m_connections.size()); }
    // Text frames received on one connection so far.
    QStringList received(int index) const;
    // Waits until connection `index` has received a frame that starts with the prefix.
    QString waitForFrame(int index, const QString &prefix, int timeoutMs = 5000);

    static QString openPacket(int pingIntervalMs = 10000, int pingTimeoutMs = 10000,
                              int maxPayload = 1000000);
    // Opens connection `index` and accepts the namespace: the open packet, the
    // client's CONNECT, then CONNECT with a session id.
    bool acceptClient(int index, const QString &open = openPacket());

private:
    QWebSocketServer m_server;
    QList<QWebSocket *> m_connections;
    QList<QStringList> m_received;
};
