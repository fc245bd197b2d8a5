/*
 * Accepts one loopback connection on its own thread, reads a request up to the blank line, then
 * writes the head and a filler body with blocking sends, so a client that stops reading stalls it.
 * Progress reaches the test's thread through atomics. The socket stays open after the last byte
 * until the destructor has joined the thread.
 */
#include "peers/flooding_http_peer.h"

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

FloodingHttpPeer::FloodingHttpPeer(QByteArray head, qint64 bodyBytes)
    : m_head(std::move(head))
    , m_bodyBytes(bodyBytes)
{
}

FloodingHttpPeer::~FloodingHttpPeer()
{
    m_stopping = true;
    // Shutting a socket down wakes a thread blocked in accept, recv or send. Closing waits until
    // after the join, so that no descriptor number is reused while the thread may still use it.
    if (m_listener >= 0)
        ::shutdown(m_listener, SHUT_RDWR);
    if (const int connection = m_connection; connection >= 0)
        ::shutdown(connection, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    if (m_connection >= 0)
        ::close(m_connection);
    if (m_listener >= 0)
        ::close(m_listener);
}

bool FloodingHttpPeer::listen()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    // The zeroed address asks for port 0, so the kernel picks a free port and getsockname reads it
    // back for baseUrl().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 1) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

QString FloodingHttpPeer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool FloodingHttpPeer::clientWindowShut() const
{
    const int connection = m_connection;
    if (connection < 0 || m_bodyBytesWritten == 0)
        return false;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(connection, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    // The kernel tells how much of tcp_info it filled in. If that stops short of tcpi_snd_wnd, the
    // zero there was never measured and the answer is false.
    const bool knowsTheWindow = length >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd;
    return knowsTheWindow && info.tcpi_snd_wnd == 0;
}

void FloodingHttpPeer::serve()
{
    const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0 || m_stopping) {
        if (connection >= 0)
            ::close(connection);
        m_ended = true;
        return;
    }
    m_connection = connection;
    if (readRequest(connection)) {
        m_hasRequest = true;
        const QByteArray chunk(64 * 1024, ' ');
        bool open = writeAll(connection, m_head.constData(), m_head.size(), false);
        // A body of 100000 bytes goes out as a chunk of 65536 and one of 34464.
        while (open && m_bodyBytesWritten < m_bodyBytes)
            open = writeAll(connection, chunk.constData(),
                            std::min<qint64>(chunk.size(), m_bodyBytes - m_bodyBytesWritten), true);
        // Only the sending side is closed, so the client can read the whole body and then meets
        // the end of the stream.
        if (open)
            ::shutdown(connection, SHUT_WR);
    }
    m_ended = true;
}

bool FloodingHttpPeer::readRequest(int connection)
{
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n")) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        request.append(buffer, got);
    }
    return true;
}

bool FloodingHttpPeer::writeAll(int connection, const char *data, qint64 size, bool body)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE, which would end the test program. A send may take only part of the data, hence
        // the loop.
        const ssize_t sent = ::send(connection, data, size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0 || m_stopping)
            return false;
        data += sent;
        size -= sent;
        if (body)
            m_bodyBytesWritten += sent;
    }
    return true;
}
