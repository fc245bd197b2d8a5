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
// thread through a queued call. Call (context, request, reply, status) is
// shared by the coroutine and the callback, so whichever ends last frees it.
template <typename Call>
class GrpcCompletion {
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
        m_start(*m_call, [call = m_call, awaiting](grpc::Status status) {
            call->status = std::move(status);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
        });
    }

    void await_resume() const noexcept {}

private:
    std::shared_ptr<Call> m_call;
    Starter m_start;
};
