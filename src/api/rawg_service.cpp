/*
 * Queries the games list of the RAWG database and replaces the image addresses in the hits with
 * crops. Both calls build their address from the same helper, send a request without a bearer,
 * decode the "results" of the reply and pass the games through the crop step. A failure is logged
 * and then rethrown with its type intact; the two calls log to different places.
 */
#include "api/rawg_service.h"

#include "api/api_address.h"
#include "api/http_log.h"
#include "api/http_request_logger.h"
#include "api/live_channel_logger.h"
#include "api/rawg_address.h"
#include "api/service_support.h"
#include "core/configuration.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "core/resize_rawg_image.h"

using namespace ServiceSupport;

namespace {

QList<TinyRawgGame> withCrops(QList<TinyRawgGame> games)
{
    // Works on its own copy of the list, taken by value. A game without an image keeps none,
    // whereas the resize function would turn that into an empty text.
    for (TinyRawgGame &game : games) {
        if (game.backgroundImage)
            game.backgroundImage = resizeRawgImage(game.backgroundImage);
    }
    return games;
}

QUrl gameListUrl(const QList<ApiAddress::QueryItem> &query)
{
    return ApiAddress::build(RawgAddress::apiUrl(), QStringLiteral("/api/games"), query);
}

} // namespace

RawgService::RawgService(HttpClientOptions options)
    : m_client(options)
{
    m_client.addInterceptor(std::make_shared<HttpRequestLogger>());
}

QString RawgService::apiKey() const
{
    return Configuration::instance().value(QStringLiteral("RAWG_API_KEY"));
}

QCoro::Task<QList<TinyRawgGame>> RawgService::searchGames(QString text, QString platforms) const
{
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        // The address is built inside the try, so an error raised while reading the key is logged
        // like a failed request.
        const QUrl url = gameListUrl({{QStringLiteral("key"), apiKey()},
                                      {QStringLiteral("search"), text},
                                      {QStringLiteral("platforms"), platforms},
                                      {QStringLiteral("page_size"), QStringLiteral("6")}});
        const HttpResponse response = co_await client.send(ServiceSupport::request("GET", url));
        const QJsonObject reply = requireObject(response.data);
        QList<TinyRawgGame> games;
        // The check insists that "results" is an array, so a malformed reply fails instead of
        // looking like no hits. An empty array skips decoding and gives an empty list.
        if (!StrictJson::requireArray(reply, QStringLiteral("results")).isEmpty())
            games = recordList<TinyRawgGame>(reply.value(QStringLiteral("results")));
        co_return withCrops(games);
    } catch (...) {
        error = std::current_exception();
    }
    // Written to the HTTP log's debug output, not through a module logger as the platform query
    // does.
    DebugOutput::write(httpLog(), QStringLiteral("Error in RawgService.searchGame: ") + describeError(error));
    std::rethrow_exception(error);
}

QCoro::Task<QList<TinyRawgGame>> RawgService::getPlatformGames(QString platforms) const
{
    const HttpClient client = m_client;
    std::exception_ptr error;
    try {
        // There is no search text here; the "online" tag narrows the platform's games instead.
        const QUrl url = gameListUrl({{QStringLiteral("key"), apiKey()},
                                      {QStringLiteral("platforms"), platforms},
                                      {QStringLiteral("page_size"), QStringLiteral("6")},
                                      {QStringLiteral("tags"), QStringLiteral("online")}});
        const HttpResponse response = co_await client.send(ServiceSupport::request("GET", url));
        // Decodes the reply as a whole through its response model, where the search picks out
        // "results" by hand.
        co_return withCrops(RawgGamesResponse::fromJson(requireObject(response.data)).results);
    } catch (...) {
        error = std::current_exception();
    }
    // The logger belongs to the current thread, so it is fetched here, after the suspension, and
    // not held across it.
    liveChannelLogger().error(describeError(error), error);
    std::rethrow_exception(error);
}
