#pragma once

#include "lan/daemon_client.h"
#include "quorvane_daemon.grpc.pb.h"

#include <QString>

#include <memory>

#include <sys/types.h>

// The daemon client over plaintext gRPC, with gRPC's own status in each
// failure. Every call opens its own TCP connection, proves that the daemon's
// end of it belongs to `owner` (root in production) and runs on a channel made
// from that very socket, which never reconnects: a program that held the port
// once cannot keep a connection that later calls would reuse. A daemon's end
// of another user fails the call with a StateError before anything is sent.
class QuorvaneDaemonClient : public DaemonClient {
public:
    explicit QuorvaneDaemonClient(QString address = defaultAddress, uid_t owner = 0);
    ~QuorvaneDaemonClient() override;

    const QString &address() const { return m_address; }

    QCoro::Task<QString> ping(std::chrono::milliseconds deadline) override;
    QCoro::Task<DaemonReply> connect(DaemonConnectRequest request,
                                     std::chrono::milliseconds deadline) override;
    QCoro::Task<DaemonReply> disconnect(std::chrono::milliseconds deadline) override;
    // A connection that cannot be opened or checked ends the stream at once.
    std::unique_ptr<DaemonStatusStream> subscribeStatus() override;

private:
    std::shared_ptr<grpc::Channel> openCheckedChannel() const;

    QString m_address;
    uid_t m_owner;
};
