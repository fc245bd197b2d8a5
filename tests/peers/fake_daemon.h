#pragma once

#include "quorvane_daemon.grpc.pb.h"

#include <grpcpp/server.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// A helper daemon of our own for tests: a real gRPC server on 127.0.0.1 with
// scripted answers, which records every request it receives. Status reports
// are pushed by the test to every open status stream.
class FakeDaemon {
public:
    struct Script {
        QString pingStatus = QStringLiteral("ok");
        int pingDelayMs = 0;
        bool connectSuccess = true;
        QString connectError{};
        int connectDelayMs = 0;
    };

    struct Request {
        QString method;
        quorvane_daemon::ConnectRequest connect;
    };

    FakeDaemon();
    ~FakeDaemon();
    FakeDaemon(const FakeDaemon &) = delete;
    FakeDaemon &operator=(const FakeDaemon &) = delete;

    // Listens on the port (0: a free one); false when it cannot.
    bool start(int port = 0);
    // Ends every stream and call and stops listening.
    void stop();
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    void setScript(const Script &script);
    QList<Request> requests() const;
    // How many requests of one method ("Ping", "Connect", "Disconnect", "SubscribeStatus").
    int count(const QString &method) const;
    QStringList methods() const;
    int openStreams() const;

    // Sends one report to every open status stream.
    void sendStatus(const QString &state, const QString &localIp = {}, int peers = 0);
    // Ends every open status stream normally.
    void endStreams();

    class Service;

private:
    std::unique_ptr<Service> m_service;
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
};
