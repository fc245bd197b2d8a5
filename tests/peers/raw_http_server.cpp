/*
 * Collects the bytes of each connection in its own entry of the received list and answers once the
 * headers and the announced body are complete. A reply set for the path wins; otherwise the
 * general reply is sent, alone or followed by a generated body that feed() sends by demand or
 * drip() by timer. Everything runs in the owning thread's event loop, so a test has to keep that
 * loop running while it waits.
 */
#include "peers/raw_http_server.h"

#include <QDeadlineTimer>
#include <QTest>

RawHttpServer::RawHttpServer()
{
    setReply(200, "application/json", "{}");
    connect(&m_server, &QTcpServer::newConnection, this, &RawHttpServer::onConnection);
}

bool RawHttpServer::listen(const QHostAddress &address)
{
    // Port 0 lets the system choose a free one, so baseUrl() is right only after this succeeded.
    return m_server.listen(address, 0);
}

QString RawHttpServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
}

namespace {

QByteArray replyText(int status, const QByteArray &contentType, const QByteArray &body,
                     const QByteArray &extraHeaders)
{
    // The length counts the body's bytes. "Connection: close" matches answer(), which ends the
    // connection after one reply.
    return "HTTP/1.1 " + QByteArray::number(status) + " Reply\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders +
           "Connection: close\r\n\r\n" + body;
}

} // namespace

void RawHttpServer::setReply(int status, const QByteArray &contentType, const QByteArray &body,
                             const QByteArray &extraHeaders)
{
    m_reply = replyText(status, contentType, body, extraHeaders);
}

void RawHttpServer::setReplyFor(const QByteArray &path, int status, const QByteArray &contentType,
                                const QByteArray &body, const QByteArray &extraHeaders)
{
    m_pathReplies.insert(path, replyText(status, contentType, body, extraHeaders));
}

void RawHttpServer::setStreamedReply(const QByteArray &head, qint64 bodyBytes)
{
    // Clearing the interval turns an earlier dripping reply back into a streamed one.
    m_reply = head;
    m_streamedBodyBytes = bodyBytes;
    m_dripInterval.reset();
}

void RawHttpServer::setDrippingReply(const QByteArray &head, qint64 bodyBytes,
                                     std::chrono::milliseconds interval)
{
    // This call clears the interval, so the new one must be set after it.
    setStreamedReply(head, bodyBytes);
    m_dripInterval = interval;
}

bool RawHttpServer::allClosed() const
{
    // True as well when nobody has connected yet.
    return std::all_of(m_sockets.cbegin(), m_sockets.cend(), [](const QTcpSocket *socket) {
        return socket->state() == QAbstractSocket::UnconnectedState;
    });
}

void RawHttpServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    // "GET /a?b=1 HTTP/1.1" gives "/a?b=1": the query is part of the key that setReplyFor() has to
    // match.
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    if (const auto reply = m_pathReplies.constFind(path); reply != m_pathReplies.cend()) {
        socket->write(*reply);
        // Bytes still queued are sent before the connection closes.
        socket->disconnectFromHost();
        return;
    }
    socket->write(m_reply);
    if (!m_streamedBodyBytes) {
        socket->disconnectFromHost();
        return;
    }
    // Both feed() and drip() count down from this entry, so it has to exist before either runs.
    m_bodyLeft.insert(socket, *m_streamedBodyBytes);
    if (m_dripInterval) {
        // Dripped bytes are counted when written, as no signal is connected in this mode; streamed
        // bytes are counted below when they leave the socket's buffer.
        m_bytesWritten += m_reply.size();
        drip(socket);
        return;
    }
    // Each report of sent bytes makes room in the buffer, so it also triggers the next refill.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 written) {
        m_bytesWritten += written;
        feed(socket);
    });
    feed(socket);
}

void RawHttpServer::feed(QTcpSocket *socket)
{
    constexpr qint64 chunk = 64 * 1024;
    qint64 &left = m_bodyLeft[socket];
    // Writing stops once 256 KiB are queued, so a huge body never sits in memory whole. A body of
    // 100000 bytes goes out as 65536 and then 34464.
    while (left > 0 && socket->bytesToWrite() < 4 * chunk &&
           socket->state() == QAbstractSocket::ConnectedState) {
        const qint64 size = std::min(left, chunk);
        socket->write(QByteArray(size, ' '));
        left -= size;
    }
    if (left == 0)
        socket->disconnectFromHost();
}

void RawHttpServer::drip(QTcpSocket *socket)
{
    qint64 &left = m_bodyLeft[socket];
    // A client that left ends the chain of timers here.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The close comes one interval after the last byte.
    if (left == 0) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(" ");
    --left;
    ++m_bytesWritten;
    // With the socket as its context, the timer does nothing once the socket is gone.
    QTimer::singleShot(*m_dripInterval, socket, [this, socket] { drip(socket); });
}

void RawHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_sockets.append(socket);
        // The handler keeps an index, not a reference, because a later connection can make the
        // list move its entries.
        const qsizetype index = m_received.size();
        m_received.append(QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] {
            m_received[index] += socket->readAll();
            // A silent server still records what it receives.
            if (m_silent || !m_received[index].contains("\r\n\r\n"))
                return;
            const qsizetype headerEnd = m_received[index].indexOf("\r\n\r\n") + 4;
            const QByteArray head = m_received[index].left(headerEnd).toLower();
            const qsizetype lengthAt = head.indexOf("content-length:");
            // 15 is the length of "content-length:", so "content-length: 12" leaves " 12", trimmed
            // to 12. Without that header the body counts as empty.
            const qsizetype length =
                lengthAt < 0 ? 0
                             : head.mid(lengthAt + 15, head.indexOf("\r\n", lengthAt) - lengthAt - 15)
                                   .trimmed()
                                   .toLongLong();
            // The rest of the body raises readyRead again, and the check is repeated with more
            // bytes.
            if (m_received[index].size() - headerEnd < length)
                return;
            answer(socket, m_received[index]);
        });
    }
}

std::optional<QByteArray> RawHttpServer::rawHeader(const QByteArray &name) const
{
    if (m_received.isEmpty())
        return std::nullopt;
    const QByteArray request = m_received.last();
    const QByteArray head = request.left(request.indexOf("\r\n\r\n"));
    for (const QByteArray &line : head.split('\n')) {
        const QByteArray trimmedLine = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = trimmedLine.indexOf(':');
        if (colon > 0 && trimmedLine.left(colon).compare(name, Qt::CaseInsensitive) == 0) {
            QByteArray value = trimmedLine.mid(colon + 1);
            // Just one space is taken off, so "Name:  a" gives " a" and any further spacing stays
            // visible to the test.
            if (value.startsWith(' '))
                value.remove(0, 1);
            return value;
        }
    }
    return std::nullopt;
}

bool RawHttpServer::waitForRequest(int timeoutMs)
{
    // Looks at the newest connection only; the wait runs the event loop, which lets the handlers
    // above fill the list.
    return QTest::qWaitFor([this] { return !m_received.isEmpty() && m_received.last().contains("\r\n\r\n"); },
                           timeoutMs);
}
