#include "lan/quorvane_daemon_client.h"

#include "core/failures.h"
#include "lan/grpc_completion.h"
#include "lan/status_subscription.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

namespace {

using namespace quorvane_daemon;

// gRPC's default reconnect back-off grows to minutes: a daemon that comes up
// while the readiness polls run would not be seen. One second keeps every
// poll a real attempt.
constexpr int reconnectBackoffMs = 1000;

template <typename Request, typename Reply>
struct UnaryCall {
    grpc::ClientContext context;
    Request request;
    Reply reply;
    grpc::Status status;
};

template <typename Call>
std::shared_ptr<Call> callWithDeadline(std::chrono::milliseconds deadline)
{
    auto call = std::make_shared<Call>();
    call->context.set_deadline(std::chrono::system_clock::now() + deadline);
    return call;
}

QString statusText(const grpc::Status &status)
{
    return QStringLiteral("%1 (code %2)")
        .arg(QString::fromStdString(status.error_message()))
        .arg(static_cast<int>(status.error_code()));
}

void requireOk(const char *method, const grpc::Status &status)
{
    if (!status.ok())
        throw Exception(QStringLiteral("gRPC %1 failed: %2").arg(QLatin1String(method), statusText(status)));
}

// Reads the status stream on gRPC's threads and hands each report and the end
// to the subscription on the UI thread. It deletes itself when the call is done.
class StatusReader : public grpc::ClientReadReactor<StatusStreamResponse> {
public:
    explicit StatusReader(std::shared_ptr<StatusSubscription::Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    void begin() { StartRead(&m_report); StartCall(); }

    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;
        post([report = m_report](StatusSubscription &subscription) { subscription.deliverReport(report); });
        m_report.Clear();
        StartRead(&m_report);
    }

    void OnDone(const grpc::Status &status) override
    {
        const QString error = status.ok() ? QString() : statusText(status);
        post([error](StatusSubscription &subscription) { subscription.deliverEnd(error); });
        delete this;
    }

private:
    template <typename F>
    void post(F deliver)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared = m_shared, deliver = std::move(deliver)] {
                if (shared->subscription)
                    deliver(*shared->subscription);
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<StatusSubscription::Shared> m_shared;
    StatusStreamResponse m_report;
};

template <typename Reply>
DaemonReply replyOf(const Reply &reply)
{
    return {reply.success(), QString::fromStdString(reply.errormessage())};
}

} // namespace

QuorvaneDaemonClient::QuorvaneDaemonClient(QString address)
    : m_address(std::move(address))
{
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, reconnectBackoffMs);
    arguments.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, reconnectBackoffMs);
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, reconnectBackoffMs);
    m_channel = grpc::CreateCustomChannel(m_address.toStdString(), grpc::InsecureChannelCredentials(), arguments);
    m_stub = QuorvaneDaemon::NewStub(m_channel);
}

QuorvaneDaemonClient::~QuorvaneDaemonClient() = default;

QCoro::Task<QString> QuorvaneDaemonClient::ping(std::chrono::milliseconds deadline)
{
    using Call = UnaryCall<PingRequest, PingResponse>;
    auto call = callWithDeadline<Call>(deadline);
    QuorvaneDaemon::Stub::async_interface *stub = m_stub->async();
    co_await GrpcCompletion<Call>(call, [stub](Call &c, std::function<void(grpc::Status)> done) {
        stub->Ping(&c.context, &c.request, &c.reply, std::move(done));
    });
    requireOk("Ping", call->status);
    co_return QString::fromStdString(call->reply.status());
}

QCoro::Task<DaemonReply> QuorvaneDaemonClient::connect(DaemonConnectRequest request, std::chrono::milliseconds deadline)
{
    using Call = UnaryCall<ConnectRequest, ConnectResponse>;
    auto call = callWithDeadline<Call>(deadline);
    call->request.set_executablepath(request.executablePath.toStdString());
    call->request.set_configpath(request.configPath.toStdString());
    call->request.set_setupkey(request.setupKey.toStdString());
    call->request.set_managementurl(request.managementUrl.toStdString());
    QuorvaneDaemon::Stub::async_interface *stub = m_stub->async();
    co_await GrpcCompletion<Call>(call, [stub](Call &c, std::function<void(grpc::Status)> done) {
        stub->Connect(&c.context, &c.request, &c.reply, std::move(done));
    });
    requireOk("Connect", call->status);
    co_return replyOf(call->reply);
}

QCoro::Task<DaemonReply> QuorvaneDaemonClient::disconnect(std::chrono::milliseconds deadline)
{
    using Call = UnaryCall<DisconnectRequest, DisconnectResponse>;
    auto call = callWithDeadline<Call>(deadline);
    QuorvaneDaemon::Stub::async_interface *stub = m_stub->async();
    co_await GrpcCompletion<Call>(call, [stub](Call &c, std::function<void(grpc::Status)> done) {
        stub->Disconnect(&c.context, &c.request, &c.reply, std::move(done));
    });
    requireOk("Disconnect", call->status);
    co_return replyOf(call->reply);
}

std::unique_ptr<DaemonStatusStream> QuorvaneDaemonClient::subscribeStatus()
{
    auto shared = std::make_shared<StatusSubscription::Shared>();
    auto subscription = std::make_unique<StatusSubscription>(shared);
    auto *reader = new StatusReader(shared);
    m_stub->async()->SubscribeStatus(&shared->context, &shared->request, reader);
    reader->begin();
    return subscription;
}
