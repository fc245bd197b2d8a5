/*
 * Accepts WebSocket clients and files each socket and its text frames under the order of arrival,
 * so a test can address connections by index. The waiting methods run the event loop through QTest
 * until that record satisfies them or time runs out. Call listen() before url(), since the port is
 * known only then.
 */
#include "raw_engine_peer.h"

#include <QTest>
#include <QWebSocket>

RawEnginePeer::RawEnginePeer(QObject *parent)
    : QObject(parent)
    , m_server(QStringLiteral("raw engine peer"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            // The size before the append becomes this connection's index in both lists, 0 for the
            // first client. Entries must never be removed, because the frame handler keeps using
            // its index.
            const qsizetype index = m_connections.size();
            m_connections.append(socket);
            m_received.append(QStringList());
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, index](const QString &frame) { m_received[index].append(frame); });
        }
    });
}

bool RawEnginePeer::listen()
{
    // Port 0 lets the system choose a free port.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl RawEnginePeer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

QWebSocket *RawEnginePeer::waitForConnection(int index, int timeoutMs)
{
    if (!QTest::qWaitFor([&] { return m_connections.size() > index; }, timeoutMs))
        return nullptr;
    return m_connections.at(index);
}

QStringList RawEnginePeer::received(int index) const
{
    return index < m_received.size() ? m_received.at(index) : QStringList();
}

QString RawEnginePeer::waitForFrame(int index, const QString &prefix, int timeoutMs)
{
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            // The search starts at the oldest frame, so an earlier match returns at once, even on
            // a repeated call. A timeout leaves the result empty.
            for (const QString &frame : received(index)) {
                if (frame.startsWith(prefix)) {
                    found = frame;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

QString RawEnginePeer::openPacket(int pingIntervalMs, int pingTimeoutMs, int maxPayload)
{
    return QStringLiteral(
               R"(0{"sid":"engine-sid","upgrades":[],"pingInterval":%1,"pingTimeout":%2,"maxPayload":%3})")
        .arg(pingIntervalMs)
        .arg(pingTimeoutMs)
        .arg(maxPayload);
}

bool RawEnginePeer::acceptClient(int index, const QString &open)
{
    QWebSocket *socket = waitForConnection(index);
    if (!socket)
        return false;
    socket->sendTextMessage(open);
    if (waitForFrame(index, QStringLiteral("40")).isEmpty())
        return false;
    // Connection 1 gets "namespace-sid-1", which tells a reconnect from the first session.
    socket->sendTextMessage(QStringLiteral(R"(40{"sid":"namespace-sid-%1"})").arg(index));
    return true;
}
