#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QUrl>

// The stand-in service (devserver/) started with its test routes on a free
// loopback port, for as long as this object lives.
class DevserverProcess {
public:
    DevserverProcess();
    ~DevserverProcess();
    DevserverProcess(const DevserverProcess &) = delete;
    DevserverProcess &operator=(const DevserverProcess &) = delete;

    // Starts node and waits for the ready line; false with errorText() set otherwise.
    bool start();
    QString errorText() const { return m_error; }
    // "http://127.0.0.1:PORT"
    QString baseUrl() const;

    // What the stand-in received since the last clear (see devserver/README.md).
    QJsonArray requests();
    QJsonObject lastRequest();
    void clearRequests();
    // Plans a failure: {"method", "path", "status", "body" | "rawBody", "contentType", "silent", "times"}.
    void addFault(const QJsonObject &fault);
    void clearFaults();
    // Reseeds the data and forgets requests and faults.
    void reset();
    QJsonObject data();
    QString resetToken();

    // Plain calls to the stand-in, for setting up tests.
    QJsonValue call(const QByteArray &method, const QString &path, const QJsonValue &body = {},
                    const QByteArray &token = {});
    // Signs a demo user in with their demo password; their bearer token.
    QByteArray signIn(const QString &username);
    // A new waiting match of the token's user on platform 4 with the first
    // seeded game, two days ahead; its id.
    QString createWaitingMatch(const QByteArray &ownerToken, const QString &title);

private:
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
