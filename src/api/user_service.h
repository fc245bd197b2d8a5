#pragma once

#include "api/http_client.h"
#include "core/secure_store.h"
#include "models/user.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>

#include <functional>

// The signed-in user's profile, other users, user search, profile updates and
// account deletion. Its client has a 10 s connect and a 15 s receive limit,
// reports 5xx replies to error reporting, and rewrites the message of a
// failure with a reply body to "Backend Error [status]: body". Every call
// copies what it needs before its first suspension.
class UserService {
public:
    // Receives the upload's percentage, 0 to 100.
    using Progress = std::function<void(int percent)>;

    explicit UserService(HttpClientOptions options = defaultOptions());
    // A 10 s connect and a 15 s receive limit, 15 s between two upload steps.
    static HttpClientOptions defaultOptions();

    QString baseUrl() const;

    // GET /user/info within 15 s in all; then a connection time-out with the
    // message "Conexión atascada al resolver red".
    QCoro::Task<User> getUserInfo() const;
    QCoro::Task<SimpleUser> getUserInfoById(QString id) const;
    QCoro::Task<QList<SimpleUser>> getUsersInfoByIds(QStringList ids) const;
    QCoro::Task<QJsonValue> searchUser(QString text) const;
    QCoro::Task<QJsonValue> searchUserToInvite(QString text) const;
    // GET "/" + path; failures are logged on the live-channel logger and passed on.
    QCoro::Task<QJsonValue> userGetRequest(QString path) const;
    QCoro::Task<User> getUserInfoByExternalToken(QString token) const;
    // PUT /user/update with a free-form body; failures as userGetRequest.
    QCoro::Task<QJsonObject> userPutRequest(QJsonObject body) const;
    // Fails with a MapError: the failed reply's object, else {"message": "NETWORK_ERROR"}.
    QCoro::Task<User> updateUser(UpdateUser update) const;
    QCoro::Task<UpdateProfilePictureResponse> updateProfilePicture(QString filePath, Progress progress) const;
    QCoro::Task<QJsonObject> deleteUser(QString password) const;

    const HttpClient &httpClient() const { return m_client; }

private:
    SecureStore m_store;
    HttpClient m_client;
};
