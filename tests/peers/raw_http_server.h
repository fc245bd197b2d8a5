#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

// A bare HTTP peer on loopback (127.0.0.1 unless told another loopback
// address) for byte-exact checks: it keeps the raw bytes of every request and
// either answers each with one canned reply or, when silent, accepts and never
// answers.
class RawHttpServer : public QObject {
public:
    RawHttpServer();

    bool listen(const QHostAddress &address = QHostAddress::LocalHost);
    QString baseUrl() const;
    void setSilent(bool silent) { m_silent = silent; }
    // Extra header lines go as given, each ended by "\r\n".
    void setReply(int status, const QByteArray &contentType, const QByteArray &body,
                  const QByteArray &extraHeaders = {});
    // The reply to requests for one path, before any other reply.
    void setReplyFor(const QByteArray &path, int status, const QByteArray &contentType,
                     const QByteArray &body, const QByteArray &extraHeaders = {});

    // Answers with `head` (the status line and headers, ended by the blank
    // line) followed by `bodyBytes` spaces, fed only as fast as the client
    // takes them, so that bytesWritten() shows how much it took.
    void setStreamedReply(const QByteArray &head, qint64 bodyBytes);
    // Answers with `head` at once, then with `bodyBytes` spaces one at a time,
    // one every `interval`, and closes after the last.
    void setDrippingReply(const QByteArray &head, qint64 bodyBytes, std::chrono::milliseconds interval);
    // Bytes handed to the connections so far, heads included.
    qint64 bytesWritten() const { return m_bytesWritten; }
    // Whether every connection so far has ended.
    bool allClosed() const;

    // The raw bytes received, one entry per connection.
    const QList<QByteArray> &received() const { return m_received; }
    // A header line's value exactly as sent (after "Name: "), from the newest request.
    std::optional<QByteArray> rawHeader(const QByteArray &name) const;
    // Waits until a request's headers have arrived.
    bool waitForRequest(int timeoutMs = 10000);

private:
    void onConnection();
    void answer(QTcpSocket *socket, const QByteArray &request);
    void feed(QTcpSocket *socket);
    void drip(QTcpSocket *socket);

    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    QList<QByteArray> m_received;
    bool m_silent = false;
    QByteArray m_reply;
    QHash<QByteArray, QByteArray> m_pathReplies;
    std::optional<qint64> m_streamedBodyBytes;
    std::optional<std::chrono::milliseconds> m_dripInterval;
    QHash<QTcpSocket *, qint64> m_bodyLeft;
    qint64 m_bytesWritten = 0;
};
