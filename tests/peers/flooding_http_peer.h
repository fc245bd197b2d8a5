#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// A bare HTTP peer on 127.0.0.1 with a thread of its own: it answers the first
// request with `head` (the status line and headers, ended by the blank line)
// and then `bodyBytes` spaces, written as fast as the client's socket takes
// them. Its thread goes on writing while the test's thread is held, so that
// what it wrote shows what the client's own network thread took in.
class FloodingHttpPeer {
public:
    FloodingHttpPeer(QByteArray head, qint64 bodyBytes);
    ~FloodingHttpPeer();
    FloodingHttpPeer(const FloodingHttpPeer &) = delete;
    FloodingHttpPeer &operator=(const FloodingHttpPeer &) = delete;

    bool listen();
    QString baseUrl() const;

    bool hasRequest() const { return m_hasRequest; }
    // Body bytes the client's side of the connection has taken so far.
    qint64 bodyBytesWritten() const { return m_bodyBytesWritten; }
    bool wroteAll() const { return m_bodyBytesWritten == m_bodyBytes; }
    // Whether the client advertises no room: its side has stopped reading.
    bool clientWindowShut() const;
    // Whether the connection has ended, by either side.
    bool ended() const { return m_ended; }

private:
    void serve();
    bool readRequest(int connection);
    bool writeAll(int connection, const char *data, qint64 size, bool body);

    QByteArray m_head;
    qint64 m_bodyBytes;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<int> m_connection{-1};
    std::atomic<bool> m_hasRequest{false};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_bodyBytesWritten{0};
    std::thread m_thread;
};
