/*
 * Lets other threads queue calls to a receiver until its port is closed.
 */
#include "cache/sql/worker_port.h"

#include <QMetaObject>

WorkerPort::WorkerPort(QObject *receiver)
    : m_receiver(receiver)
{
}

bool WorkerPort::post(Call call) const
{
    // Held while the call is queued, so no call can be queued once close has returned.
    const std::lock_guard lock(m_mutex);
    if (!m_open || !m_receiver)
        return false;
    QObject *receiver = m_receiver.data();
    return QMetaObject::invokeMethod(
        receiver, [receiver, call = std::move(call)] { call(receiver); }, Qt::QueuedConnection);
}

void WorkerPort::close()
{
    const std::lock_guard lock(m_mutex);
    m_open = false;
}

bool WorkerPort::isOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_open && m_receiver;
}
