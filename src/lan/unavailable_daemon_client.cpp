/*
 * Turns each daemon call into an Exception with the method's name and the stored reason. In the
 * three coroutines the task keeps the exception until it is awaited, while subscribeStatus, a
 * plain function, throws at the call.
 */
#include "lan/unavailable_daemon_client.h"

#include "core/failures.h"

UnavailableDaemonClient::UnavailableDaemonClient(QString reason)
    : m_reason(std::move(reason))
{
}

void UnavailableDaemonClient::fail(const char *method) const
{
    throw Exception(QStringLiteral("%1 failed: the LAN driver module could not be loaded: %2")
                        .arg(QLatin1String(method), m_reason));
}

QCoro::Task<QString> UnavailableDaemonClient::ping(std::chrono::milliseconds)
{
    fail("Ping");
    // Not reached, but it makes this function a coroutine; without it the exception would leave
    // the call itself.
    co_return QString();
}

QCoro::Task<DaemonReply> UnavailableDaemonClient::connect(DaemonConnectRequest, std::chrono::milliseconds)
{
    fail("Connect");
    co_return DaemonReply();
}

QCoro::Task<DaemonReply> UnavailableDaemonClient::disconnect(std::chrono::milliseconds)
{
    fail("Disconnect");
    co_return DaemonReply();
}

std::unique_ptr<DaemonStatusStream> UnavailableDaemonClient::subscribeStatus()
{
    fail("SubscribeStatus");
}
