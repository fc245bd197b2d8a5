#pragma once

#include "api/http_client.h"
#include "core/secure_store.h"
#include "models/user.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QVariantMap>

// Sign-in, sign-up, the user-name and e-mail check and the password reset.
// A successful sign-in or sign-up stores the session ("token", "userId") and
// starts the signed-in services. Every call copies what it needs before its
// first suspension, so the service may go away while its calls run.
class AuthService {
public:
    // `options` bound the calls' waits; the default is the client's own limits.
    explicit AuthService(HttpClientOptions options = {});

    QString apiUrl() const;

    // The reply object; a failure gives {"error": true, "message": code or "NETWORK_ERROR"}.
    QCoro::Task<QVariantMap> login(QString username, QString password) const;
    // ("register" is a C++ keyword.) The reply object; a failed reply with a
    // code gives {"error": true, "message": code}, any other failure
    // {"Error": true, "message": "NETWORK_ERROR"}.
    QCoro::Task<QVariantMap> registerUser(RegisterModel model) const;
    // The reply object when it holds "error", else an empty map; a failure
    // gives {"Error": true, "message": code or "NETWORK_ERROR"}.
    QCoro::Task<QVariantMap> verifyUser(QString username, QString email) const;
    // Sets a new password with the reset token of a recovery link; failures
    // are written to the debug output and passed on.
    QCoro::Task<QVariantMap> updatePassword(QJsonObject body, QString resetToken) const;
    // Stores the session of a reply ("token" and the "user" object's "_id", both
    // non-empty texts) as sign-in does: both entries or neither. A reply missing
    // either fails with TypeError and stores nothing.
    QCoro::Task<> storeSessionOf(QJsonObject reply) const;
    // Starts desktop notifications and the live event channel when a session
    // token is stored. Never fails: problems go to the debug output.
    QCoro::Task<> initializeAndStartService() const;

    const HttpClient &httpClient() const { return m_client; }

private:
    SecureStore m_store;
    HttpClient m_client;
};
