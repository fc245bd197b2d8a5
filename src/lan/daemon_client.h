#pragma once

#include "lan/daemon_status_stream.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

// What a Connect hands the helper daemon.
struct DaemonConnectRequest {
    QString executablePath;
    QString configPath;
    QString setupKey;
    QString managementUrl;
};

// The daemon's answer to a Connect or a Disconnect.
struct DaemonReply {
    bool success = false;
    QString errorMessage;
};

// The client of the helper daemon as the LAN driver uses it. Unary calls carry
// the caller's deadline and nothing else; their results arrive on the UI
// thread. A refused connection, a passed deadline, an error status or a reply
// that cannot be decoded fails the call with an Exception naming the method
// and the status; there is no retry at this level.
class DaemonClient {
public:
    static inline const QString defaultAddress = QStringLiteral("127.0.0.1:53215");

    virtual ~DaemonClient() = default;

    // The daemon's status text: "ok" exactly while it can take a Connect.
    virtual QCoro::Task<QString> ping(std::chrono::milliseconds deadline) = 0;
    virtual QCoro::Task<DaemonReply> connect(DaemonConnectRequest request,
                                             std::chrono::milliseconds deadline) = 0;
    virtual QCoro::Task<DaemonReply> disconnect(std::chrono::milliseconds deadline) = 0;
    // Opens the status stream; it has no deadline and runs until it ends or is cancelled.
    virtual std::unique_ptr<DaemonStatusStream> subscribeStatus() = 0;
};
