/*
 * Talks to the helper daemon over gRPC, opening a fresh loopback connection for each unary call
 * and for each status stream. The path is the same each time: the address is parsed, a socket is
 * connected within a time limit, the owner of its server end is checked, and only then is the
 * socket given to a gRPC channel. Unary calls suspend a coroutine until gRPC completes, then turn
 * a failed status into an exception. The status stream is read on gRPC's threads, and its reports
 * and end are queued to the application object's thread, where the subscription is looked up
 * through a state block shared with the reader.
 */
#include "lan/quorvane_daemon_client.h"

#include "core/failures.h"
#include "lan/grpc_completion.h"
#include "lan/socket_owner_check.h"
#include "lan/status_subscription.h"

#include <grpcpp/create_channel_posix.h>

#include <QHostAddress>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace quorvane_daemon;

// A loopback connection opens at once; one to a listener whose queue is full
// must not hold the UI thread for the kernel's minutes of retries.
constexpr std::chrono::milliseconds connectLimit{1000};

// gRPC keeps pointers to the context, request and reply while the call runs, so they sit together
// in one heap object whose address stays fixed. Members are destroyed in reverse order, so the
// context goes before the stub and the channel.
template <typename Request, typename Reply> struct UnaryCall {
    // The call's own channel and stub, first so that they go last.
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<QuorvaneDaemon::Stub> stub;
    grpc::ClientContext context;
    Request request;
    Reply reply;
    grpc::Status status;
};

// The deadline is a fixed point in time, not a span that starts with the RPC. The callers create
// the call before they connect, so with 1000 ms and a connection that takes 300 ms, about 700 ms
// remain for the RPC itself.
template <typename Call> std::shared_ptr<Call> callWithDeadline(std::chrono::milliseconds deadline)
{
    auto call = std::make_shared<Call>();
    call->context.set_deadline(std::chrono::system_clock::now() + deadline);
    return call;
}

[[noreturn]] void failToReach(const QString &address, int error)
{
    throw Exception(QStringLiteral("Cannot reach the helper daemon at %1: %2")
                        .arg(address, QString::fromLocal8Bit(std::strerror(error))));
}

// "127.0.0.1:53215" or "[::1]:53215"; the host must be an address, never a name.
sockaddr_storage socketAddressOf(const QString &address)
{
    // The scheme is there only so that QUrl splits host and port and takes the brackets off an
    // IPv6 address.
    const QUrl url(QStringLiteral("tcp://") + address);
    const QHostAddress host(url.host());
    const int port = url.port();
    // A host name leaves the QHostAddress null because nothing is resolved here, and a missing
    // port comes back as -1.
    if (host.isNull() || port <= 0)
        throw ArgumentError(
            QStringLiteral("The helper daemon's address %1 is not an address and port.").arg(address));
    sockaddr_storage socketAddress{};
    if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        auto &ipv6 = reinterpret_cast<sockaddr_in6 &>(socketAddress);
        ipv6.sin6_family = AF_INET6;
        // Socket addresses hold the port in network byte order: 53215 is stored as the bytes 207,
        // 223.
        ipv6.sin6_port = htons(static_cast<quint16>(port));
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(ipv6.sin6_addr.s6_addr, bytes.c, sizeof bytes.c);
    } else {
        auto &ipv4 = reinterpret_cast<sockaddr_in &>(socketAddress);
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(static_cast<quint16>(port));
        // toIPv4Address returns a number in host order, hence the conversion; the IPv6 bytes above
        // are already in network order and are copied as they are.
        ipv4.sin_addr.s_addr = htonl(host.toIPv4Address());
    }
    return socketAddress;
}

// Returns a connected socket that the caller must close, or throws with nothing left open. The
// wait blocks the calling thread, for up to connectLimit. The socket stays non-blocking
// afterwards.
int connectWithinLimit(const QString &address)
{
    const sockaddr_storage target = socketAddressOf(address);
    const int fd = ::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        failToReach(address, errno);
    const socklen_t size = target.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&target), size) != 0) {
        error = errno;
        // On a non-blocking socket this only means that the handshake is still under way; any
        // other error is final.
        if (error == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            const int ready = ::poll(&wait, 1, static_cast<int>(connectLimit.count()));
            // Becoming writable says the attempt has ended, not that it succeeded. SO_ERROR holds
            // the outcome and writes it into error, where 0 means connected and a refused
            // connection gives ECONNREFUSED.
            socklen_t length = sizeof error;
            if (ready <= 0)
                error = ready == 0 ? ETIMEDOUT : errno;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    if (error != 0) {
        ::close(fd);
        // Uses the saved error, since close may change errno.
        failToReach(address, error);
    }
    return fd;
}

QString statusText(const grpc::Status &status)
{
    return QStringLiteral("%1 (code %2)")
        .arg(QString::fromStdString(status.error_message()))
        .arg(static_cast<int>(status.error_code()));
}

// Covers failures of the RPC itself, such as a passed deadline. A daemon that answers but reports
// failure passes here, and that result travels in the DaemonReply.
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

    void begin()
    {
        // The first read is registered before the call starts, so it is already waiting when the
        // stream opens. Only one read may be outstanding at a time; OnReadDone starts the next.
        StartRead(&m_report);
        StartCall();
    }

    void OnReadDone(bool ok) override
    {
        // No further read will succeed; gRPC follows with OnDone, which reports the end.
        if (!ok)
            return;
        // The report is copied into the posted call because m_report is reused for the next read
        // at once, possibly before the UI thread has run the delivery.
        post([report = m_report](StatusSubscription &subscription) { subscription.deliverReport(report); });
        m_report.Clear();
        StartRead(&m_report);
    }

    // The last reference to the stream's channel may be this reader's: it goes
    // with the posted call, since a channel must not end on one of its own threads.
    void OnDone(const grpc::Status &status) override
    {
        // An empty text stands for a stream that the daemon ended normally. The end is queued to
        // the same object as the reports, so it arrives after those already posted.
        const QString error = status.ok() ? QString() : statusText(status);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared = std::move(m_shared), error] {
                // Tested when the queued call runs rather than when it is posted, as the
                // subscription may have gone in between.
                if (shared->subscription)
                    shared->subscription->deliverEnd(error);
            },
            Qt::QueuedConnection);
        // OnDone is the last reaction gRPC makes on a reactor, so nothing may touch the reader
        // after this.
        delete this;
    }

private:
    template <typename F> void post(F deliver)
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

template <typename Reply> DaemonReply replyOf(const Reply &reply)
{
    return {reply.success(), QString::fromStdString(reply.errormessage())};
}

} // namespace

// Only stores its arguments; a malformed address shows up as an exception at the first call.
QuorvaneDaemonClient::QuorvaneDaemonClient(QString address, uid_t owner)
    : m_address(std::move(address))
    , m_owner(owner)
{
}

QuorvaneDaemonClient::~QuorvaneDaemonClient() = default;

// gRPC takes the socket over; the channel ends with this one connection.
std::shared_ptr<grpc::Channel> QuorvaneDaemonClient::openCheckedChannel() const
{
    const int fd = connectWithinLimit(m_address);
    // Until the channel is created the socket still belongs to this function, so a failed owner
    // check must close it before the exception goes on.
    try {
        SocketOwnerCheck::requireServerEndOwner(fd, m_owner);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // The address only names the channel here; gRPC uses the given socket and does not dial again,
    // so the checked connection is the one that carries the call.
    return grpc::CreateInsecureChannelFromFd(m_address.toStdString(), fd);
}

QCoro::Task<QString> QuorvaneDaemonClient::ping(std::chrono::milliseconds deadline)
{
    using Call = UnaryCall<PingRequest, PingResponse>;
    auto call = callWithDeadline<Call>(deadline);
    call->channel = openCheckedChannel();
    call->stub = QuorvaneDaemon::NewStub(call->channel);
    co_await GrpcCompletion<Call>(call, [](Call &c, std::function<void(grpc::Status)> done) {
        c.stub->async()->Ping(&c.context, &c.request, &c.reply, std::move(done));
    });
    requireOk("Ping", call->status);
    co_return QString::fromStdString(call->reply.status());
}

QCoro::Task<DaemonReply> QuorvaneDaemonClient::connect(DaemonConnectRequest request,
                                                       std::chrono::milliseconds deadline)
{
    using Call = UnaryCall<ConnectRequest, ConnectResponse>;
    auto call = callWithDeadline<Call>(deadline);
    call->request.set_executablepath(request.executablePath.toStdString());
    call->request.set_configpath(request.configPath.toStdString());
    call->request.set_setupkey(request.setupKey.toStdString());
    call->request.set_managementurl(request.managementUrl.toStdString());
    // The setup key is only in memory so far. Nothing is sent until the channel exists, which
    // requires the owner check to have passed.
    call->channel = openCheckedChannel();
    call->stub = QuorvaneDaemon::NewStub(call->channel);
    co_await GrpcCompletion<Call>(call, [](Call &c, std::function<void(grpc::Status)> done) {
        c.stub->async()->Connect(&c.context, &c.request, &c.reply, std::move(done));
    });
    requireOk("Connect", call->status);
    co_return replyOf(call->reply);
}

QCoro::Task<DaemonReply> QuorvaneDaemonClient::disconnect(std::chrono::milliseconds deadline)
{
    using Call = UnaryCall<DisconnectRequest, DisconnectResponse>;
    auto call = callWithDeadline<Call>(deadline);
    call->channel = openCheckedChannel();
    call->stub = QuorvaneDaemon::NewStub(call->channel);
    co_await GrpcCompletion<Call>(call, [](Call &c, std::function<void(grpc::Status)> done) {
        c.stub->async()->Disconnect(&c.context, &c.request, &c.reply, std::move(done));
    });
    requireOk("Disconnect", call->status);
    co_return replyOf(call->reply);
}

// A failure to reach the daemon is not thrown but delivered as the end of the stream, so the
// caller handles it in the same place as a later drop.
std::unique_ptr<DaemonStatusStream> QuorvaneDaemonClient::subscribeStatus()
{
    auto shared = std::make_shared<StatusSubscription::Shared>();
    auto subscription = std::make_unique<StatusSubscription>(shared);
    try {
        shared->channel = openCheckedChannel();
    } catch (const Exception &failure) {
        // Queued rather than called directly, so that the caller holds the subscription before its
        // end is delivered.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared, error = failure.message()] {
                if (shared->subscription)
                    shared->subscription->deliverEnd(error);
            },
            Qt::QueuedConnection);
        return subscription;
    }
    auto *reader = new StatusReader(shared);
    shared->stub = QuorvaneDaemon::NewStub(shared->channel);
    // This binds the reader to the call without starting it; begin must come after.
    shared->stub->async()->SubscribeStatus(&shared->context, &shared->request, reader);
    reader->begin();
    return subscription;
}
