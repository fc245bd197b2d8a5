#pragma once

#include "api/http_client.h"

#include <QCoroTask>
#include <QJsonValue>

// Asks the service to mail a password-recovery link.
class MailService {
public:
    explicit MailService(HttpClientOptions options = {});

    // The reply body as decoded, whatever its shape. A failure becomes a
    // plain Exception whose message is the failure's text.
    QCoro::Task<QJsonValue> restorePassword(QString email) const;

    const HttpClient &httpClient() const { return m_client; }

private:
    HttpClient m_client;
};
