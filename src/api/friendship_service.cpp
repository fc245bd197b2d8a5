/*
 * Wraps each "/friendship" call in the same steps: copy the store and client, build the address,
 * fetch the bearer value, send, and turn the reply into records. Three of the calls log a failure
 * and pass it on with its type; the call by user wraps it in an Exception instead and logs
 * nothing.
 */
#include "api/friendship_service.h"

#include "api/api_address.h"
#include "api/http_log.h"
#include "api/http_request_logger.h"
#include "api/service_support.h"
#include "core/debug_output.h"
#include "core/logger.h"

#include <exception>

using namespace ServiceSupport;

namespace {

// With "/all" and page 2 this gives the base address followed by "/friendship/all?page=2".
QUrl friendshipUrl(const QString &path, const QList<ApiAddress::QueryItem> &query = {})
{
    return ApiAddress::build(ApiAddress::baseUrl() + QStringLiteral("/friendship"), path, query);
}

} // namespace

FriendshipService::FriendshipService(HttpClientOptions options)
    : m_client(options)
{
    m_client.addInterceptor(std::make_shared<HttpRequestLogger>());
}

QString FriendshipService::baseUrl() const
{
    return ApiAddress::baseUrl() + QStringLiteral("/friendship");
}

QCoro::Task<QList<Friendship>> FriendshipService::getAllFriendships(qint64 page) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        // Built inside the try block, so that a bad base address is logged like a failed request.
        const QUrl url =
            friendshipUrl(QStringLiteral("/all"), {{QStringLiteral("page"), QString::number(page)}});
        // The bearer value is read anew for each call and awaited before the request is sent; when
        // reading it fails, nothing is sent.
        const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
        co_return recordList<Friendship>(response.data);
    } catch (...) {
        DebugOutput::write(httpLog(), describeError(std::current_exception()));
        throw;
    }
}

QCoro::Task<Friendship> FriendshipService::getFriendshipById(QString id) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        // The id is encoded here because build takes the path as it stands: "a&b" becomes
        // "id=a%26b", not a second query item.
        const QUrl url = friendshipUrl(QStringLiteral("/get?id=") + ApiAddress::queryComponent(id));
        const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
        co_return Friendship::fromJson(requireObject(response.data));
    } catch (...) {
        DebugOutput::write(httpLog(), describeError(std::current_exception()));
        throw;
    }
}

QCoro::Task<QList<Friendship>> FriendshipService::getFriendshipsByIds(QStringList ids) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        HttpRequest request =
            authorized("POST", friendshipUrl(QStringLiteral("/friendships-by-ids")), co_await bearer(store));
        // An empty list is still sent, as {"ids": []}.
        request.json = QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
        const HttpResponse response = co_await client.send(request);
        co_return recordList<Friendship>(response.data);
    } catch (...) {
        DebugOutput::write(httpLog(), describeError(std::current_exception()));
        throw;
    }
}

QCoro::Task<Friendship> FriendshipService::getFriendwhipWithUser(QString userId) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        const QUrl url = friendshipUrl(QStringLiteral("/with?user=") + ApiAddress::queryComponent(userId));
        const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
        // A reply that is not an object throws inside the try block, and so reaches the caller
        // wrapped too.
        co_return Friendship::fromJson(requireObject(response.data));
    } catch (...) {
        // The failure stays nested, so that a caller can still tell a refusal
        // from a service it could not reach.
        std::throw_with_nested(Exception(describeError(std::current_exception())));
    }
}
