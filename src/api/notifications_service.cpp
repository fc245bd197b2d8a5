/*
 * Fetches one page of notifications with an authorized GET and decodes it into records, letting
 * every failure pass to the caller unchanged.
 */
#include "api/notifications_service.h"

#include "api/api_address.h"
#include "api/http_request_logger.h"
#include "api/service_support.h"

using namespace ServiceSupport;

NotificationsService::NotificationsService(HttpClientOptions options)
    : m_client(options)
{
    m_client.addInterceptor(std::make_shared<HttpRequestLogger>());
}

QCoro::Task<QList<NotificationModel>>
NotificationsService::getUserNotifications(std::optional<QString> cursor) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    QList<ApiAddress::QueryItem> query;
    // Without a cursor the "from" item is left out rather than sent empty.
    if (cursor)
        query.append({QStringLiteral("from"), *cursor});
    const QUrl url = ApiAddress::api(QStringLiteral("/notifications"), query);
    // The bearer is awaited first, since the request is built with it.
    const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
    co_return recordList<NotificationModel>(response.data);
}
