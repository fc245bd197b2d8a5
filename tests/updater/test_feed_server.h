/*
 * Answers HTTP requests from a script kept per path, over real sockets on a port the system picks.
 * accept() gathers a connection's bytes until the request head is complete, and answer() picks the
 * response by how often that path was asked before, then sends it in the way its mode demands.
 * Everything runs on Qt signals, so the test has to keep its event loop turning while a client
 * waits. Request counts outlive a new serve() call on the same path.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// A loopback HTTP/1.1 server for the updater tests that serves scripted
// answers per path and can misbehave on purpose.
class TestFeedServer : public QObject {
public:
    enum class Mode {
        normal,
        // Declares the full length, sends half the body and closes.
        truncated,
        // Sends the headers without a length, then data until the client leaves (bounded).
        endless,
        // Sends the headers, then nothing.
        stallAfterHeaders,
        // Accepts the connection and never answers.
        silent,
    };

    struct Response {
        int status = 200;
        QByteArray body;
        Mode mode = Mode::normal;
        // When false, the client learns the end of the body only from the closed connection.
        // Endless mode leaves the length out either way.
        bool declareLength = true;
    };

    TestFeedServer()
    {
        // Port 0 lets the system choose a free port, so test programs running side by side do not
        // collide; url() reads the chosen one back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // Answers for `path`, used in turn; the last one repeats.
    void serve(const QString &path, QList<Response> responses) { m_routes[path] = std::move(responses); }
    void serve(const QString &path, const QByteArray &body) { serve(path, {Response{200, body}}); }

    // Counts requests that got a 404 or no answer at all too, because answer() counts before it
    // looks at the mode.
    int requestCount(const QString &path) const { return m_counts.value(path); }
    // The body of the first response served on that path.
    QByteArray body(const QString &path) const { return m_routes.value(path).value(0).body; }
    QByteArray lastRangeHeader() const { return m_lastRange; }

private:
    void accept(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // A request may arrive in pieces, so the bytes are kept per socket until the blank
            // line that ends the head.
            m_buffers[socket] += socket->readAll();
            const QByteArray &buffer = m_buffers[socket];
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // The head is copied out first: buffer refers into the hash, and the removal below
            // ends its life.
            const QByteArray head = buffer.left(end);
            m_buffers.remove(socket);
            answer(socket, head);
        });
    }

    void answer(QTcpSocket *socket, const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        // "GET /release.json HTTP/1.1" gives "/release.json". A line without a second word gives
        // an empty path instead of an access out of range.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QString path = QString::fromLatin1(requestLine.value(1));
        // Cleared for each request, so an empty lastRangeHeader() means the latest request had no
        // Range. "Range: bytes=100-" is kept as "bytes=100-".
        m_lastRange.clear();
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("range:"))
                m_lastRange = line.mid(6).trimmed();
        }
        // With two scripted responses, requests 0, 1 and 2 get responses 0, 1 and 1. A path
        // without a script gets the 404; one served with an empty list gets a default Response,
        // 200 with an empty body.
        const int index = m_counts.value(path);
        m_counts[path] = index + 1;
        const QList<Response> responses = m_routes.value(path, {Response{404, "not found"}});
        const Response response = responses.value(std::min<qsizetype>(index, responses.size() - 1));
        if (response.mode == Mode::silent)
            return;
        // The client is told that the connection closes, so it opens a new one for its next
        // request.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nConnection: close\r\n";
        if (response.mode == Mode::endless) {
            socket->write(out + "\r\n");
            streamForever(socket);
            return;
        }
        if (response.declareLength)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "\r\n";
        if (response.mode == Mode::stallAfterHeaders) {
            socket->write(out);
            return;
        }
        // A body of 10 bytes is declared as 10 and sent as 5, so the client can notice the loss
        // only if the length is declared.
        if (response.mode == Mode::truncated) {
            socket->write(out + response.body.left(response.body.size() / 2));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        socket->write(out + response.body);
        // Qt closes the socket only after the queued bytes are written, so the body is not cut
        // short here.
        socket->disconnectFromHost();
    }

    void streamForever(QTcpSocket *socket)
    {
        // As a child of the socket, the timer goes when the socket is deleted.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qint64>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent] {
            // The sum is checked before each write, so the stream ends after 1025 blocks of 64
            // KiB, one block above 64 MiB.
            if (socket->state() != QAbstractSocket::ConnectedState || *sent > 64 * 1024 * 1024) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            // Writes only while less than 256 KiB wait, so a slow client cannot make the queue
            // grow past 320 KiB.
            if (socket->bytesToWrite() < 256 * 1024) {
                socket->write(QByteArray(64 * 1024, 'e'));
                *sent += 64 * 1024;
            }
        });
        timer->start(1);
    }

    QTcpServer m_server;
    QHash<QString, QList<Response>> m_routes;
    QHash<QString, int> m_counts;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QByteArray m_lastRange;
};
