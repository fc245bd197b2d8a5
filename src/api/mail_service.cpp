/*
 * Posts an email address to the recovery endpoint through a logged client and returns the decoded
 * reply.
 */
#include "api/mail_service.h"

#include "api/api_address.h"
#include "api/http_request_logger.h"
#include "api/service_support.h"
#include "core/logger.h"

#include <QJsonObject>

MailService::MailService(HttpClientOptions options)
    : m_client(options)
{
    m_client.addInterceptor(std::make_shared<HttpRequestLogger>());
}

QCoro::Task<QJsonValue> MailService::restorePassword(QString email) const
{
    // This copy lives in the coroutine frame, so the call can finish after the service is
    // destroyed.
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        HttpRequest request =
            ServiceSupport::request("POST", ApiAddress::api(QStringLiteral("/auth/recover-password-email")));
        request.json = QJsonObject{{QStringLiteral("email"), email}};
        const HttpResponse response = co_await client.send(request);
        co_return response.data;
    } catch (...) {
        error = std::current_exception();
    }
    // Only the text survives here, so a caller can't tell a time-out from a bad status by type.
    throw Exception(describeError(error));
}
