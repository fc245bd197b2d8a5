#pragma once

#include "api/http_client.h"
#include "core/secure_store.h"
#include "models/connection.h"

#include <QCoroTask>

// The signed-in user's friendships under "/friendship". Every call copies what
// it needs before its first suspension.
class FriendshipService {
public:
    explicit FriendshipService(HttpClientOptions options = {});

    // "API_URL" followed by "/friendship", read at each call.
    QString baseUrl() const;

    // page counts from 1.
    QCoro::Task<QList<Friendship>> getAllFriendships(qint64 page) const;
    QCoro::Task<Friendship> getFriendshipById(QString id) const;
    QCoro::Task<QList<Friendship>> getFriendshipsByIds(QStringList ids) const;
    // Fails with a plain Exception whose message is the failure's text.
    QCoro::Task<Friendship> getFriendwhipWithUser(QString userId) const;

    const HttpClient &httpClient() const { return m_client; }

private:
    SecureStore m_store;
    HttpClient m_client;
};
