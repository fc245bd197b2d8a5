/*
 * Runs a gRPC server inside the test program whose handlers log each request and answer from a
 * script the test can change. Handler threads and the test's thread meet in Service, where one
 * mutex guards the script, the log, the reports and the stream counters. Reports join a growing
 * list that each status stream reads from its own position. All of this belongs to Service, not to
 * the server, so it survives stop() and a second start().
 */
#include "peers/fake_daemon.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include <chrono>
#include <deque>

using namespace quorvane_daemon;

class FakeDaemon::Service final : public QuorvaneDaemon::Service {
public:
    grpc::Status Ping(grpc::ServerContext *context, const PingRequest *, PingResponse *reply) override
    {
        // The request is logged before the delay, so a call the client gives up on still counts.
        // The script is a copy, so a later setScript does not change this answer.
        const Script script = record(QStringLiteral("Ping"));
        if (!sleepUnlessCancelled(context, script.pingDelayMs))
            return grpc::Status::CANCELLED;
        reply->set_status(script.pingStatus.toStdString());
        return grpc::Status::OK;
    }

    grpc::Status Connect(grpc::ServerContext *context, const ConnectRequest *request,
                         ConnectResponse *reply) override
    {
        const Script script = record(QStringLiteral("Connect"), *request);
        if (!sleepUnlessCancelled(context, script.connectDelayMs))
            return grpc::Status::CANCELLED;
        reply->set_success(script.connectSuccess);
        reply->set_errormessage(script.connectError.toStdString());
        return grpc::Status::OK;
    }

    grpc::Status Disconnect(grpc::ServerContext *, const DisconnectRequest *,
                            DisconnectResponse *reply) override
    {
        record(QStringLiteral("Disconnect"));
        reply->set_success(true);
        return grpc::Status::OK;
    }

    grpc::Status SubscribeStatus(grpc::ServerContext *context, const StatusStreamRequest *,
                                 grpc::ServerWriter<StatusStreamResponse> *writer) override
    {
        // record() locks the same non-recursive mutex, so it has to finish before this handler
        // takes its own lock.
        record(QStringLiteral("SubscribeStatus"));
        std::unique_lock lock(mutex);
        const quint64 generation = streamGeneration;
        // A new stream skips the reports already queued: with 2 in the list it begins at the
        // third. Position and open count are set under one lock, so a report sent after
        // openStreams() shows the stream is ahead of its position.
        std::size_t sent = reports.size();
        ++open;
        while (!context->IsCancelled() && generation == streamGeneration && !stopping) {
            while (sent < reports.size()) {
                const StatusStreamResponse report = reports.at(sent++);
                // Write can block on a slow client, so it works on a copy with the mutex free for
                // sendStatus and the other handlers.
                lock.unlock();
                writer->Write(report);
                lock.lock();
            }
            // A client's cancellation does not signal the condition variable, so the wait is kept
            // to 20 ms before IsCancelled is asked again.
            changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        --open;
        return grpc::Status::OK;
    }

    Script record(const QString &method, const ConnectRequest &connect = {})
    {
        std::lock_guard lock(mutex);
        received.append({method, connect});
        return script;
    }

    bool sleepUnlessCancelled(grpc::ServerContext *context, int milliseconds)
    {
        // A delay of 0 returns true without looking at the context; a longer one checks for
        // cancellation about every 10 ms.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            if (context->IsCancelled())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    Script script;
    QList<Request> received;
    std::deque<StatusStreamResponse> reports;
    quint64 streamGeneration = 0;
    int open = 0;
    bool stopping = false;
};

FakeDaemon::FakeDaemon()
    : m_service(std::make_unique<Service>())
{
}

FakeDaemon::~FakeDaemon()
{
    stop();
}

bool FakeDaemon::start(int port)
{
    {
        std::lock_guard lock(m_service->mutex);
        m_service->stopping = false;
    }
    grpc::ServerBuilder builder;
    // BuildAndStart fills in m_port, which is how a requested port 0 becomes the real number that
    // address() gives out.
    builder.AddListeningPort(QStringLiteral("127.0.0.1:%1").arg(port).toStdString(),
                             grpc::InsecureServerCredentials(), &m_port);
    builder.RegisterService(m_service.get());
    m_server = builder.BuildAndStart();
    return m_server && m_port > 0;
}

void FakeDaemon::stop()
{
    if (!m_server)
        return;
    {
        std::lock_guard lock(m_service->mutex);
        // The flag is set before the wake-up so that waiting streams see it and leave. Calls still
        // running after 200 ms are cancelled by Shutdown, which also cuts scripted delays short.
        m_service->stopping = true;
    }
    m_service->changed.notify_all();
    m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(200));
    m_server->Wait();
    m_server.reset();
}

void FakeDaemon::setScript(const Script &script)
{
    std::lock_guard lock(m_service->mutex);
    m_service->script = script;
}

QList<FakeDaemon::Request> FakeDaemon::requests() const
{
    std::lock_guard lock(m_service->mutex);
    return m_service->received;
}

int FakeDaemon::count(const QString &method) const
{
    return methods().count(method);
}

QStringList FakeDaemon::methods() const
{
    QStringList names;
    for (const Request &request : requests())
        names << request.method;
    return names;
}

int FakeDaemon::openStreams() const
{
    std::lock_guard lock(m_service->mutex);
    return m_service->open;
}

void FakeDaemon::sendStatus(const QString &state, const QString &localIp, int peers)
{
    StatusStreamResponse report;
    report.set_state(state.toStdString());
    report.set_localip(localIp.toStdString());
    for (int i = 0; i < peers; ++i) {
        PeerInfo *peer = report.add_peers();
        peer->set_ip(QStringLiteral("100.64.0.%1").arg(100 + i).toStdString());
        peer->set_fqdn(QStringLiteral("peer-%1.netbird.cloud").arg(i).toStdString());
        peer->set_connectiontype(i % 2 ? "relayed" : "P2P");
        peer->set_direct(i % 2 == 0);
    }
    {
        std::lock_guard lock(m_service->mutex);
        m_service->reports.push_back(report);
    }
    m_service->changed.notify_all();
}

void FakeDaemon::endStreams()
{
    {
        std::lock_guard lock(m_service->mutex);
        // Each stream remembers the generation it began with: going from 0 to 1 ends the open
        // ones, while a stream opened afterwards carries 1 and stays.
        ++m_service->streamGeneration;
    }
    m_service->changed.notify_all();
}
