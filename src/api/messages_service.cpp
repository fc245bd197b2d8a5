/*
 * Turns each chat query into one authorized HTTP request and decodes the reply into a list of
 * records. A call copies the store and the client, awaits the bearer, then awaits the send, in
 * that order because the header needs the bearer. The calls differ in what a failure becomes: it
 * is translated by the kind of reply, flattened to its text, or passed on as it is.
 */
#include "api/messages_service.h"

#include "api/api_address.h"
#include "api/http_request_logger.h"
#include "api/redaction.h"
#include "api/service_support.h"
#include "core/logger.h"
#include "core/routing_logger.h"

using namespace ServiceSupport;

MessagesService::MessagesService(HttpClientOptions options)
    : m_client(options)
{
    m_client.addInterceptor(std::make_shared<HttpRequestLogger>());
}

QString MessagesService::baseUrl() const
{
    return ApiAddress::baseUrl();
}

QCoro::Task<QList<ChatMessage>> MessagesService::syncFromDate(Moment moment) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    // Success returns from inside the try, so the code after the handler runs only with an error
    // held here.
    std::exception_ptr error;
    try {
        const QUrl url = ApiAddress::api(QStringLiteral("/messages/sync-from"),
                                         {{QStringLiteral("date"), moment.toIsoString()}});
        const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
        co_return recordList<ChatMessage>(response.data);
    } catch (...) {
        error = std::current_exception();
    }
    // Logged before any translation, so the log gets the original error even when the caller
    // receives only a text.
    routingLogger().error(describeError(error), error);
    // The reply's code wins over its whole body. Text conversion keeps a string code as it is,
    // while an array code becomes compact JSON such as ["a","b"].
    if (const auto code = serviceCode(error))
        throw Exception(Redaction::text(QJsonValue::fromVariant(*code)));
    // Without a code the whole reply object becomes the message. Masking comes first because the
    // message travels on with the exception: values under keys such as "token" are replaced at
    // every depth.
    if (const auto body = replyObject(error))
        throw Exception(Redaction::text(Redaction::masked(QVariant(*body))));
    // With neither a code nor a reply object, the error keeps its own type.
    std::rethrow_exception(error);
}

QCoro::Task<QList<UserChatModel>> MessagesService::getUsersChats(qint64 skip) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        const QUrl url = ApiAddress::api(QStringLiteral("/messages/users"),
                                         {{QStringLiteral("skip"), QString::number(skip)}});
        const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
        co_return recordList<UserChatModel>(response.data);
    } catch (...) {
        error = std::current_exception();
    }
    // The original type is lost here, so a caller can tell a network failure from a decoding one
    // only by the text.
    throw ArgumentError(describeError(error));
}

QCoro::Task<QList<ChatMessage>> MessagesService::getMatchMessages(QString matchId,
                                                                  std::optional<QString> cursor) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    QList<ApiAddress::QueryItem> query{{QStringLiteral("match"), matchId}};
    // No cursor leaves the item out altogether; a cursor that is present but empty is still added.
    if (cursor)
        query.append({QStringLiteral("cursor"), *cursor});
    const QUrl url = ApiAddress::api(QStringLiteral("/messages/match"), query);
    // No handler surrounds this, so errors from the bearer, the send and the decoding reach the
    // caller with their own types.
    const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
    co_return recordList<ChatMessage>(response.data);
}

QCoro::Task<QList<ChatMessage>> MessagesService::getUserChatMessages(QString conversation,
                                                                     std::optional<QString> cursor) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        // Unlike the match messages, the conversation and the cursor travel in a POST body, not in
        // the address.
        QJsonObject body{{QStringLiteral("conversation"), conversation}};
        if (cursor)
            body.insert(QStringLiteral("cursor"), *cursor);
        HttpRequest request =
            authorized("POST", ApiAddress::api(QStringLiteral("/messages/chat")), co_await bearer(store));
        request.json = body;
        const HttpResponse response = co_await client.send(request);
        co_return recordList<ChatMessage>(response.data);
    } catch (...) {
        error = std::current_exception();
    }
    throw Exception(describeError(error));
}
