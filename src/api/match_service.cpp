/*
 * Turns match operations into HTTP calls. A typical call copies the store and client, reads the
 * bearer token, builds an address under "/match", awaits the reply and returns it as typed records
 * or raw JSON; the paged games list goes through PlatformGamesWorker instead. Failure handling
 * differs by method: some let the exception pass, some log and rethrow it, matchGetRequest and
 * matchPostRequest return an error object, and getNetbirdKey returns nullopt. Callers depend on
 * these differences, so a shared helper must not level them out.
 */
#include "api/match_service.h"

#include "api/api_address.h"
#include "api/http_log.h"
#include "api/http_request_logger.h"
#include "api/platform_games_worker.h"
#include "api/redaction.h"
#include "api/service_support.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "core/routing_logger.h"
#include "models/platform_catalogue.h"

#include <QUrlQuery>

using namespace ServiceSupport;

namespace {

// The path must begin with a slash because it is joined straight on to "/match": "/info/7" becomes
// "/match/info/7".
QUrl matchUrl(const QString &path, const QList<ApiAddress::QueryItem> &query = {})
{
    return ApiAddress::api(QStringLiteral("/match") + path, query);
}

// Full decoding gives plain text, so "%20" becomes a space and these items have the same form as
// the ones other methods write by hand. Order and repeated names are kept.
QList<ApiAddress::QueryItem> queryItems(const QUrlQuery &query)
{
    QList<ApiAddress::QueryItem> items;
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        items.append({name, value});
    return items;
}

void acceptJson(HttpRequest &request)
{
    request.setHeader("Content-type", "application/json");
    request.setHeader("Accept", "application/json");
}

// The first non-empty text among "setupKey", "match"."setupKey" and
// "netbirdSetupKey"; a "match" that is neither an object nor null is an error.
std::optional<QString> setupKeyOf(const QJsonValue &reply)
{
    // A reply that is a list, text or null counts as having no key, not as an error.
    if (!reply.isObject())
        return std::nullopt;
    const QJsonObject object = reply.toObject();
    const QJsonValue match = object.value(QStringLiteral("match"));
    // An absent or null "match" passes, and toObject() below then gives an empty object without a
    // key. A value such as 5 throws, even when the top-level "setupKey" is usable, because this
    // test comes first.
    if (!match.isUndefined() && !match.isNull() && !match.isObject())
        throw TypeError(QStringLiteral("\"match\" of the reply cannot be indexed by key"));
    // The order is the priority, and an empty text doesn't stop the search: {"setupKey": "",
    // "match": {"setupKey": "k1"}} gives "k1".
    for (const QJsonValue &candidate :
         {object.value(QStringLiteral("setupKey")), match.toObject().value(QStringLiteral("setupKey")),
          object.value(QStringLiteral("netbirdSetupKey"))}) {
        if (candidate.isString() && !candidate.toString().isEmpty())
            return candidate.toString();
    }
    return std::nullopt;
}

} // namespace

MatchService::MatchService(HttpClientOptions options)
    : m_client(options)
{
    // Copies of a client share its hooks, so the local copies made by each call below log here
    // too.
    m_client.addInterceptor(std::make_shared<HttpRequestLogger>());
}

QString MatchService::baseUrl() const
{
    return ApiAddress::baseUrl();
}

QCoro::Task<Match> MatchService::getMatch(QString id) const
{
    const HttpClient client = m_client;
    const HttpResponse response = co_await client.send(
        ServiceSupport::request("GET", matchUrl(QStringLiteral("/info/") + ApiAddress::segment(id))));
    co_return Match::fromJson(requireObject(response.data));
}

QCoro::Task<QJsonValue> MatchService::join(QString id) const
{
    // The service may be destroyed while a call is suspended, so the coroutine works on copies in
    // its own frame and doesn't touch members after its first co_await. The id is taken by value
    // for the same reason.
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    const QUrl url = matchUrl(QStringLiteral("/join/") + ApiAddress::segment(id));
    // The token is an argument of the request, so it is read to the end before send() is called;
    // if that read throws, nothing is sent.
    const HttpResponse response = co_await client.send(authorized("PATCH", url, co_await bearer(store)));
    co_return response.data;
}

QCoro::Task<QList<Match>> MatchService::syncFromDate(Moment moment) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    const QUrl url = matchUrl(QStringLiteral("/sync-from"), {{QStringLiteral("date"), moment.toIsoString()}});
    const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
    co_return recordList<Match>(response.data);
}

QCoro::Task<QList<Match>> MatchService::getMatches(MatchesFilter filter) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        // Building the query inside the try means a failure there is logged like a failed request.
        const QUrl url = matchUrl(QStringLiteral("/player-matches"), queryItems(filter.toQuery()));
        const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
        co_return recordList<Match>(response.data);
    } catch (...) {
        error = std::current_exception();
    }
    DebugOutput::write(httpLog(),
                       QStringLiteral("Error in MatchService.getMatches: ") + describeError(error));
    // Rethrowing the stored exception keeps its type, so the caller can still catch HttpFailure
    // and read its status.
    std::rethrow_exception(error);
}

QCoro::Task<QList<Match>> MatchService::getMatchesByPlatformAndGame(QString gameId, PlatformId platform,
                                                                    qint64 skip) const
{
    const HttpClient client = m_client;
    // The game id is appended after arg() has run, so percent signs in it are never taken for
    // place markers.
    const QUrl url =
        matchUrl(QStringLiteral("/by-platform-and-game/%1/").arg(PlatformCatalogue::rawgId(platform)) +
                     ApiAddress::segment(gameId),
                 {{QStringLiteral("skip"), QString::number(skip)}});
    const HttpResponse response = co_await client.send(ServiceSupport::request("GET", url));
    co_return recordList<Match>(response.data);
}

QCoro::Task<QList<PlatformGame>> MatchService::getGamesMatchesByPlatform(qint64 page, qint64 platformId) const
{
    const SecureStore store = m_store;
    std::optional<QString> error;
    try {
        // The token and base address are resolved here, so the worker receives plain values and
        // needs neither the store nor the client. A missing token is passed as an empty text.
        const std::optional<QString> token = co_await store.read(QStringLiteral("token"));
        const QVariantMap arguments{{QStringLiteral("platformId"), platformId},
                                    {QStringLiteral("page"), page},
                                    {QStringLiteral("limit"), 9},
                                    {QStringLiteral("token"), token.value_or(QString())},
                                    {QStringLiteral("baseUrl"), ApiAddress::baseUrl()}};
        // Awaiting inside the try is what brings the worker's failures to the handlers below.
        co_return co_await PlatformGamesWorker::run(arguments);
    } catch (const Exception &failure) {
        // An Exception keeps its own message, while anything else is described; both leave as a
        // plain Exception. One handler has run whenever the last line is reached, so the optional
        // is set there.
        error = failure.message();
    } catch (...) {
        error = describeError(std::current_exception());
    }
    throw Exception(*error);
}

QCoro::Task<QList<PlatformWithGameMatches>> MatchService::getPlatformsWithGameMatches() const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    const QUrl url = matchUrl(QStringLiteral("/player-games-platforms"));
    const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
    co_return recordList<PlatformWithGameMatches>(response.data);
}

// Hands on the task of matchGetRequest, so a failure arrives as that method's error object, not as
// an exception. Platform 4 asks for "/match/latest-games/4".
QCoro::Task<QJsonValue> MatchService::getGamesRecomendations(qint64 platformId) const
{
    return matchGetRequest(QStringLiteral("latest-games/") + QString::number(platformId));
}

// Takes the path without its leading slash, which is added here. The path is used as given, so a
// caller must escape its variable parts.
QCoro::Task<QJsonValue> MatchService::matchGetRequest(QString path) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        const QUrl url = matchUrl(QLatin1Char('/') + path);
        const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
        // This is reached only on success; any exception, including one from reading the token,
        // falls through to the error object below. A 404 therefore also reads as NETWORK_ERROR.
        co_return response.data;
    } catch (...) {
    }
    co_return QJsonObject{{QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")},
                          {QStringLiteral("error"), QStringLiteral("Network error")}};
}

QCoro::Task<QJsonObject> MatchService::matchPostRequest(QJsonObject body) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        HttpRequest request =
            authorized("POST", matchUrl(QLatin1Char('/') + QStringLiteral("create")), co_await bearer(store));
        acceptJson(request);
        request.json = body;
        const HttpResponse response = co_await client.send(request);
        // The shape check sits inside the try, so an exception from it also becomes the error
        // object.
        co_return requireObject(response.data);
    } catch (...) {
    }
    // Here "error" is the boolean true, whereas matchGetRequest puts a text there. The "message"
    // value is the same in both.
    co_return QJsonObject{{QStringLiteral("error"), true},
                          {QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}};
}

QCoro::Task<Match> MatchService::updateMatch(QString id, EditMatchModel edit) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    // Failures of the update pass to the caller unlogged by this method, unlike those of
    // changeBlock.
    HttpRequest request = authorized("PATCH", matchUrl(QStringLiteral("/update/") + ApiAddress::segment(id)),
                                     co_await bearer(store));
    request.json = edit.toJson();
    const HttpResponse response = co_await client.send(request);
    co_return Match::fromJson(requireObject(response.data));
}

QCoro::Task<Match> MatchService::blockUserFromMatch(BlockMatchUserDto dto) const
{
    return changeBlock(QStringLiteral("/block"), std::move(dto));
}

QCoro::Task<Match> MatchService::unblockUserFromMatch(BlockMatchUserDto dto) const
{
    return changeBlock(QStringLiteral("/unblock"), std::move(dto));
}

// Blocking and unblocking differ only in the path, which needs its leading slash; body, logging
// and decoding are shared.
QCoro::Task<Match> MatchService::changeBlock(QString path, BlockMatchUserDto dto) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        HttpRequest request = authorized("PATCH", matchUrl(path), co_await bearer(store));
        request.json = dto.toJson();
        const HttpResponse response = co_await client.send(request);
        // Logged before decoding, so a reply that Match::fromJson rejects can still be seen, with
        // its secrets masked.
        routingLogger().debug(Redaction::text(Redaction::masked(response.data)));
        co_return Match::fromJson(requireObject(response.data));
    } catch (...) {
        routingLogger().error(describeError(std::current_exception()), std::current_exception());
        // A bare throw passes on the same exception after logging, with its type intact.
        throw;
    }
}

QCoro::Task<QJsonValue> MatchService::cancellMatch(QString id) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    const QUrl url = matchUrl(QStringLiteral("/cancell/") + ApiAddress::segment(id));
    const HttpResponse response = co_await client.send(authorized("DELETE", url, co_await bearer(store)));
    co_return response.data;
}

QCoro::Task<QString> MatchService::getTokenForLiveMatchRoom(JoinLiveMatchRoomDto dto) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    try {
        HttpRequest request =
            authorized("POST", matchUrl(QStringLiteral("/join-live-room")), co_await bearer(store));
        acceptJson(request);
        request.json = dto.toJson();
        // The reply carries the room token, so its body is kept out of the request log; this must
        // be set before send().
        request.logResponseBody = false;
        const HttpResponse response = co_await client.send(request);
        co_return StrictJson::requireString(requireObject(response.data), QStringLiteral("token"));
    } catch (...) {
        routingLogger().error(describeError(std::current_exception()), std::current_exception());
        throw;
    }
}

QCoro::Task<std::optional<QString>> MatchService::getNetbirdKey(QString matchId) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        HttpRequest request =
            authorized("GET", matchUrl(QStringLiteral("/netbird-key/") + ApiAddress::segment(matchId)),
                       co_await bearer(store));
        // The reply carries the setup key, so its body stays out of the log here too.
        request.logResponseBody = false;
        const HttpResponse response = co_await client.send(request);
        const std::optional<QString> key = setupKeyOf(response.data);
        // A reply without a key is a normal result: it is logged and returned as nullopt.
        if (!key)
            DebugOutput::write(httpLog(),
                               QStringLiteral("[getNetbirdKey] Could not find setupKey in response"));
        co_return key;
    } catch (...) {
        error = std::current_exception();
    }
    // A failed request, or the TypeError from setupKeyOf, also ends as nullopt. The caller can't
    // tell this from a missing key; only the log line differs.
    DebugOutput::write(httpLog(), QStringLiteral("Error fetching netbird key: ") + describeError(error));
    co_return std::nullopt;
}
