#pragma once

#include "lan/daemon_status_stream.h"
#include "quorvane_daemon.grpc.pb.h"

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include <coroutine>
#include <memory>

// The daemon's status stream over gRPC.
class StatusSubscription : public DaemonStatusStream {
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

    bool isEnded() const override { return m_ended; }
    void cancel() override;
    QCoro::Task<> cancelAndWait() override;

    // Called on the UI thread by the stream's reader.
    void deliverReport(const quorvane_daemon::StatusStreamResponse &report);
    void deliverEnd(const QString &error);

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
