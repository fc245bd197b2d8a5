#pragma once

#include "peers/devserver_process.h"

#include <QJsonObject>
#include <QString>

// The stand-in service on a free loopback port, the configuration pointing at it and
// the secure store holding one demo user's session, as after a sign-in.
class ServiceSession {
public:
    // Starts the stand-in and loads the configuration; false with errorText() otherwise.
    bool start();
    QString errorText() const { return m_server.errorText(); }

    // Signs the demo user in and stores the token and the user id; answers the user record.
    QJsonObject signIn(const QString &username);
    // Reseeds the stand-in's data and forgets its requests and faults.
    void reset() { m_server.reset(); }

    DevserverProcess &server() { return m_server; }
    const QByteArray &token() const { return m_token; }
    // The requests received since the last clear whose path starts with the prefix.
    int requestCount(const QString &method, const QString &pathPrefix);
    // Plans a failure of every request to that path ("times" unset).
    void failRequests(const QString &method, const QString &path, int status = 500);
    // Plans one request to that path that is accepted and never answered.
    void stallOnce(const QString &method, const QString &path);
    // Creates that many matches of the signed-in user ("Extra 0", "Extra 1", ...) and forgets the requests.
    bool createMatches(int count);

private:
    DevserverProcess m_server;
    QByteArray m_token;
};
