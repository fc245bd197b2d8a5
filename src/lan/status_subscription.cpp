/*
 * Passes the daemon's status reports and the stream's end on as signals, and lets coroutines wait
 * for that end. The constructor puts a back pointer into the shared state and the destructor
 * clears it, so a reader that outlives this object finds null there. Cancelling only asks gRPC to
 * stop: the stream counts as ended once deliverEnd has run.
 */
#include "lan/status_subscription.h"

#include <QCoreApplication>

StatusSubscription::StatusSubscription(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
{
    m_shared->subscription = this;
}

StatusSubscription::~StatusSubscription()
{
    m_shared->subscription = nullptr;
    m_shared->context.TryCancel();
}

void StatusSubscription::cancel()
{
    m_shared->context.TryCancel();
}

QCoro::Task<> StatusSubscription::cancelAndWait()
{
    if (m_ended)
        co_return;
    cancel();
    co_await EndAwaiter{this};
}

void StatusSubscription::EndAwaiter::await_suspend(std::coroutine_handle<> awaiting)
{
    subscription->m_waiting.append(awaiting);
}

void StatusSubscription::deliverReport(const quorvane_daemon::StatusStreamResponse &report)
{
    if (m_ended)
        return;
    DaemonStatusReport delivered{
        QString::fromStdString(report.state()), QString::fromStdString(report.localip()), {}};
    for (const quorvane_daemon::PeerInfo &peer : report.peers())
        delivered.peers.append({QString::fromStdString(peer.ip()), QString::fromStdString(peer.fqdn()),
                                QString::fromStdString(peer.connectiontype()), peer.direct()});
    emit reportReceived(delivered);
}

void StatusSubscription::deliverEnd(const QString &error)
{
    if (m_ended)
        return;
    // Set before the signal, so that slots already see isEnded() as true and a second end, or a
    // report after it, is dropped.
    m_ended = true;
    emit ended(error);
    // Resumed on a later turn: a waiter that goes on to delete this subscription
    // must not do so from inside this call.
    for (std::coroutine_handle<> waiting : std::exchange(m_waiting, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}
