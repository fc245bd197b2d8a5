#pragma once

#include "lan/daemon_client.h"
#include "quorvane_daemon.grpc.pb.h"

#include <QString>

#include <memory>

// The daemon client on one plaintext gRPC channel, with gRPC's own status in
// each failure.
class QuorvaneDaemonClient : public DaemonClient {
public:
    explicit QuorvaneDaemonClient(QString address = defaultAddress);
    ~QuorvaneDaemonClient() override;

    const QString &address() const { return m_address; }

    QCoro::Task<QString> ping(std::chrono::milliseconds deadline) override;
    QCoro::Task<DaemonReply> connect(DaemonConnectRequest request, std::chrono::milliseconds deadline) override;
    QCoro::Task<DaemonReply> disconnect(std::chrono::milliseconds deadline) override;
    std::unique_ptr<DaemonStatusStream> subscribeStatus() override;

private:
    QString m_address;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<quorvane_daemon::QuorvaneDaemon::Stub> m_stub;
};
