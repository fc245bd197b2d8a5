/*
 * Moves and ends a stream subscription, made up of a shared pointer to the stream and the
 * connections to it. Assignment and destruction both go through cancel(), which leaves the object
 * empty, so cancelling again does nothing.
 */
#include "core/stream_subscription.h"

#include <QCoreApplication>

#include <utility>

// The source is left empty, so its destructor disconnects nothing.
StreamSubscription::StreamSubscription(StreamSubscription &&other) noexcept
    : m_stream(std::exchange(other.m_stream, {}))
    , m_connections(std::exchange(other.m_connections, {}))
{
}

StreamSubscription &StreamSubscription::operator=(StreamSubscription &&other) noexcept
{
    // Self-assignment would otherwise cancel the very subscription being kept.
    if (this != &other) {
        cancel();
        m_stream = std::exchange(other.m_stream, {});
        m_connections = std::exchange(other.m_connections, {});
    }
    return *this;
}

StreamSubscription::~StreamSubscription()
{
    cancel();
}

void StreamSubscription::cancel()
{
    for (const auto &connection : std::as_const(m_connections)) {
        QObject::disconnect(connection);
    }
    m_connections.clear();
    if (!m_stream) {
        return;
    }
    auto *application = QCoreApplication::instance();
    // With no application to post to, the stream is released at once.
    if (!application) {
        m_stream.reset();
        return;
    }
    // This may run inside the stream's own signal; the stream must outlive that call.
    QMetaObject::invokeMethod(
        application, [stream = std::exchange(m_stream, {})] { Q_UNUSED(stream) }, Qt::QueuedConnection);
}
