#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A bare HTTP peer on 127.0.0.1 for byte-exact checks: it keeps the raw bytes
// of every request and either answers each with one canned reply or, when
// silent, accepts and never answers.
class RawHttpServer : public QObject {
public:
    RawHttpServer();

    bool listen();
    QString baseUrl() const;
    void setSilent(bool silent) { m_silent = silent; }
    // Extra header lines go as given, each ended by "\r\n".
    void setReply(int status, const QByteArray &contentType, const QByteArray &body,
                  const QByteArray &extraHeaders = {});

    // Answers with `head` (the status line and headers, ended by the blank
    // line) followed by `bodyBytes` spaces, fed only as fast as the client
    // takes them, so that bytesWritten() shows how much it took.
    void setStreamedReply(const QByteArray &head, qint64 bodyBytes);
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
    void answer(QTcpSocket *socket);
    void feed(QTcpSocket *socket);

    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    QList<QByteArray> m_received;
    bool m_silent = false;
    QByteArray m_reply;
    std::optional<qint64> m_streamedBodyBytes;
    QHash<QTcpSocket *, qint64> m_bodyLeft;
    qint64 m_bytesWritten = 0;
};
