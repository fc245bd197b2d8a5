#pragma once

#include "lan/daemon_client.h"

// The daemon client of a client whose LAN driver module could not be loaded:
// every call fails with the reason, as a daemon that cannot be reached does.
class UnavailableDaemonClient : public DaemonClient {
public:
    explicit UnavailableDaemonClient(QString reason);

    QCoro::Task<QString> ping(std::chrono::milliseconds deadline) override;
    QCoro::Task<DaemonReply> connect(DaemonConnectRequest request,
                                     std::chrono::milliseconds deadline) override;
    QCoro::Task<DaemonReply> disconnect(std::chrono::milliseconds deadline) override;
    std::unique_ptr<DaemonStatusStream> subscribeStatus() override;

private:
    [[noreturn]] void fail(const char *method) const;

    QString m_reason;
};
