#pragma once

#include <QByteArray>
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

    // The raw bytes received, one entry per connection.
    const QList<QByteArray> &received() const { return m_received; }
    // A header line's value exactly as sent (after "Name: "), from the newest request.
    std::optional<QByteArray> rawHeader(const QByteArray &name) const;
    // Waits until a request's headers have arrived.
    bool waitForRequest(int timeoutMs = 10000);

private:
    void onConnection();

    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    QList<QByteArray> m_received;
    bool m_silent = false;
    QByteArray m_reply;
};
