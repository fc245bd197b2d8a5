#pragma once

#include "quorvane_daemon.grpc.pb.h"

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <coroutine>
#include <memory>

// One open status stream of the helper daemon. Reports and the stream's end
// are delivered on the UI thread as signals; `ended` comes exactly once, with
// an empty error text when the daemon closed the stream normally. Destroying
// the subscription cancels the stream and delivers nothing more.
class StatusSubscription : public QObject {
    Q_OBJECT

public:
    // What the stream's reader on gRPC's threads and this object share.
    struct Shared {
        // The stream's own channel and stub, first so that they go last.
        std::shared_ptr<grpc::Channel> channel;
        std::unique_ptr<quorvane_daemon::QuorvaneDaemon::Stub> stub;
        grpc::ClientContext context;
        quorvane_daemon::StatusStreamRequest request;
        // Read and written on the UI thread only: none once the subscription is gone.
        StatusSubscription *subscription = nullptr;
    };

    explicit StatusSubscription(std::shared_ptr<Shared> shared);
    ~StatusSubscription() override;

    bool isEnded() const { return m_ended; }
    // Asks gRPC to end the stream; `ended` follows.
    void cancel();
    // Cancels and waits for the end; the subscription must stay alive meanwhile.
    QCoro::Task<> cancelAndWait();

    // Called on the UI thread by the stream's reader.
    void deliverReport(const quorvane_daemon::StatusStreamResponse &report);
    void deliverEnd(const QString &error);

signals:
    void reportReceived(const quorvane_daemon::StatusStreamResponse &report);
    void ended(const QString &error);

private:
    struct EndAwaiter {
        StatusSubscription *subscription;
        bool await_ready() const noexcept { return subscription->m_ended; }
        void await_suspend(std::coroutine_handle<> awaiting);
        void await_resume() const noexcept {}
    };

    std::shared_ptr<Shared> m_shared;
    QList<std::coroutine_handle<>> m_waiting;
    bool m_ended = false;
};
