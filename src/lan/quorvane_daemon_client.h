#pragma once

#include "quorvane_daemon.grpc.pb.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

class StatusSubscription;

// The client of the helper daemon on one plaintext gRPC channel. Unary calls
// carry the caller's deadline and nothing else; their results arrive on the UI
// thread. A refused connection, a passed deadline, an error status or a reply
// that cannot be decoded fails the call with an Exception naming the method
// and the gRPC status; there is no retry at this level.
class QuorvaneDaemonClient {
public:
    static inline const QString defaultAddress = QStringLiteral("127.0.0.1:53215");

    explicit QuorvaneDaemonClient(QString address = defaultAddress);
    ~QuorvaneDaemonClient();

    const QString &address() const { return m_address; }

    QCoro::Task<quorvane_daemon::PingResponse> ping(std::chrono::milliseconds deadline);
    QCoro::Task<quorvane_daemon::ConnectResponse> connect(quorvane_daemon::ConnectRequest request,
                                                          std::chrono::milliseconds deadline);
    QCoro::Task<quorvane_daemon::DisconnectResponse> disconnect(std::chrono::milliseconds deadline);
    // Opens the status stream; it has no deadline and runs until it ends or is cancelled.
    std::unique_ptr<StatusSubscription> subscribeStatus();

private:
    QString m_address;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<quorvane_daemon::QuorvaneDaemon::Stub> m_stub;
};
