#pragma once

#include "quorvane_daemon.grpc.pb.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

#include <sys/types.h>

class StatusSubscription;

// The client of the helper daemon over plaintext gRPC. Every call opens its
// own TCP connection, proves that the daemon's end of it belongs to `owner`
// (root in production) and runs on a channel made from that very socket, which
// never reconnects: a program that held the port once cannot keep a
// connection that later calls would reuse. Unary calls carry the caller's
// deadline and nothing else; their results arrive on the UI thread. A refused
// connection, a passed deadline, an error status or a reply that cannot be
// decoded fails the call with an Exception naming the method and the gRPC
// status; a daemon's end of another user fails it with a StateError before
// anything is sent. There is no retry at this level.
class QuorvaneDaemonClient {
public:
    static inline const QString defaultAddress = QStringLiteral("127.0.0.1:53215");

    explicit QuorvaneDaemonClient(QString address = defaultAddress, uid_t owner = 0);
    ~QuorvaneDaemonClient();

    const QString &address() const { return m_address; }

    QCoro::Task<quorvane_daemon::PingResponse> ping(std::chrono::milliseconds deadline);
    QCoro::Task<quorvane_daemon::ConnectResponse> connect(quorvane_daemon::ConnectRequest request,
                                                          std::chrono::milliseconds deadline);
    QCoro::Task<quorvane_daemon::DisconnectResponse> disconnect(std::chrono::milliseconds deadline);
    // Opens the status stream; it has no deadline and runs until it ends or is
    // cancelled. A connection that cannot be opened or checked ends it at once.
    std::unique_ptr<StatusSubscription> subscribeStatus();

private:
    std::shared_ptr<grpc::Channel> openCheckedChannel() const;

    QString m_address;
    uid_t m_owner;
};
