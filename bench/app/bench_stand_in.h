#pragma once

#include "peers/devserver_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

// The stand-in service for a benchmark, with a client configuration file that
// points at it and the demo session a signed-in start reads from the keyring.
class BenchStandIn {
public:
    BenchStandIn();
    ~BenchStandIn();
    BenchStandIn(const BenchStandIn &) = delete;
    BenchStandIn &operator=(const BenchStandIn &) = delete;

    // Starts the stand-in and writes the configuration; false, after printing
    // why on the benchmark's output, otherwise.
    bool start();
    // The client's arguments for this stand-in.
    QStringList clientArguments() const;

    // Signs `username` in through the stand-in and stores the session as a
    // sign-in does; false, after printing why, otherwise.
    bool storeSession(const QString &username);
    void forgetSession();

    // The address a peer's client connects to, and a demo user's session token for it.
    QString baseUrl() const { return m_service.baseUrl(); }
    QByteArray signIn(const QString &username) { return m_service.signIn(username); }
    // A plain call to the stand-in's REST API, as `token`'s user when given.
    QJsonValue call(const QByteArray &method, const QString &path, const QJsonValue &body = {},
                    const QByteArray &token = {});
    // Sends a server event of the live channel to every socket of that user.
    void emitTo(const QString &userId, const QString &event, const QJsonArray &arguments);

    // Seeded ids (see devserver/README.md).
    QString userIdOf(const QString &username);
    QString friendshipOf(const QString &firstUserId, const QString &secondUserId);

private:
    QTemporaryDir m_folder;
    DevserverProcess m_service;
    QJsonObject m_data;
};
