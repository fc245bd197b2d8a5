#pragma once

#include "api/http_client.h"
#include "core/secure_store.h"
#include "models/notification.h"

#include <QCoroTask>

#include <optional>

// The signed-in user's in-app notifications, a page at a time.
class NotificationsService {
public:
    explicit NotificationsService(HttpClientOptions options = {});

    // The newest page without cursor; with one, the page after that notification.
    QCoro::Task<QList<NotificationModel>> getUserNotifications(std::optional<QString> cursor) const;

    const HttpClient &httpClient() const { return m_client; }

private:
    SecureStore m_store;
    HttpClient m_client;
};
