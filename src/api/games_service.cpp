/*
 * Fetches games from the service's own endpoints and passes recommendations and text search on to
 * other services. getGameInfoById logs a failure and replaces it with one fixed MapError; the
 * other calls let theirs through without logging them here. The two static calls create the
 * service they need for the length of the call.
 */
#include "api/games_service.h"

#include "api/api_address.h"
#include "api/http_log.h"
#include "api/http_request_logger.h"
#include "api/match_service.h"
#include "api/rawg_service.h"
#include "api/service_support.h"
#include "core/debug_output.h"
#include "core/logger.h"

using namespace ServiceSupport;

GamesService::GamesService(HttpClientOptions options)
    : m_client(options)
{
    m_client.addInterceptor(std::make_shared<HttpRequestLogger>());
}

QString GamesService::apiUrl() const
{
    return ApiAddress::baseUrl();
}

QCoro::Task<Game> GamesService::getGameInfoById(QString id) const
{
    const SecureStore store = m_store;
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        const QUrl url = ApiAddress::api(QStringLiteral("/games/id/") + ApiAddress::segment(id));
        const HttpResponse response = co_await client.send(authorized("GET", url, co_await bearer(store)));
        DebugOutput::write(httpLog(), QStringLiteral("Getting game info"));
        co_return Game::fromJson(requireObject(response.data));
    } catch (...) {
        // The original failure survives in the log alone; the MapError thrown below does not carry
        // it.
        error = std::current_exception();
    }
    DebugOutput::write(httpLog(), describeError(error));
    throw MapError(
        {{QStringLiteral("error"), true}, {QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}});
}

QCoro::Task<QList<Game>> GamesService::getGamesByIds(QStringList ids) const
{
    const HttpClient client = m_client;
    // Sent without a bearer value, unlike getGameInfoById.
    HttpRequest request =
        ServiceSupport::request("POST", ApiAddress::api(QStringLiteral("/games/get-by-ids")));
    request.json = QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
    const HttpResponse response = co_await client.send(request);
    co_return recordList<Game>(response.data);
}

QCoro::Task<QList<MinimalGame>> GamesService::getRecomendations(qint64 platformId)
{
    // Lives in the coroutine's frame and so lasts until the reply has come.
    const MatchService matches;
    const QJsonValue reply = co_await matches.getGamesRecomendations(platformId);
    co_return recordList<MinimalGame>(reply);
}

QCoro::Task<QList<TinyRawgGame>> GamesService::searchGames(QString platforms, QString text)
{
    const RawgService rawg;
    // The two texts swap places: RawgService takes the search text first. Awaiting here, not
    // returning the task, keeps rawg alive until the search has ended.
    co_return co_await rawg.searchGames(text, platforms);
}
