#pragma once

#include <grpcpp/support/status.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <functional>
#include <memory>

// The awaitable of one unary call of gRPC's callback API. `start` begins the
// call and hands gRPC the completion callback, which runs on one of gRPC's own
// threads: it stores the status and resumes the awaiting coroutine on the UI
// thread through a queued call. Call (channel, context, request, reply, status)
// is shared by the coroutine and the callback, whose share ends on the UI
// thread: a call's channel is its own, and a channel must not end on one of
// gRPC's threads.
template <typename Call> class GrpcCompletion {
public:
    using Starter = std::function<void(Call &call, std::function<void(grpc::Status)> done)>;

    GrpcCompletion(std::shared_ptr<Call> call, Starter start)
        : m_call(std::move(call))
        , m_start(std::move(start))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // gRPC copies the callback and drops the copies on its own threads, so
        // they own nothing: the callback's share is let go on the UI thread.
        auto *share = new std::shared_ptr<Call>(m_call);
        m_start(*m_call, [share, awaiting](grpc::Status status) {
            (*share)->status = std::move(status);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [share, awaiting] {
                    const std::unique_ptr<std::shared_ptr<Call>> owned(share);
                    awaiting.resume();
                },
                Qt::QueuedConnection);
        });
    }

    void await_resume() const noexcept {}

private:
    std::shared_ptr<Call> m_call;
    Starter m_start;
};
