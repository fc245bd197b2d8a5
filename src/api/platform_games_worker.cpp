/*
 * Runs a blocking fetch on its own thread while the calling coroutine stays suspended. The thread
 * leaves either games or an error text in a shared outcome, which the coroutine reads once the
 * thread has finished and turns into a result or an exception.
 */
#include "api/platform_games_worker.h"

#include "api/api_address.h"
#include "api/blocking_wait.h"
#include "api/http_client.h"
#include "api/redaction.h"
#include "api/service_support.h"
#include "core/logger.h"
#include "core/routing_logger.h"

#include <QCoroThread>
#include <QThread>

namespace {

struct Outcome {
    QList<PlatformGame> games;
    std::optional<QString> error;
};

} // namespace

QCoro::Task<QList<PlatformGame>> PlatformGamesWorker::run(QVariantMap arguments)
{
    // Owned by both the coroutine and the thread's function, so it lives as long as either needs
    // it.
    const auto outcome = std::make_shared<Outcome>();
    std::unique_ptr<QThread> thread(QThread::create([arguments, outcome] {
        try {
            outcome->games = fetchGames(arguments);
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it crosses over
            // as text.
            outcome->error = describeError(std::current_exception());
        }
    }));
    thread->start();
    // Finishing comes before the outcome is read, which is why it needs no lock.
    co_await qCoro(thread.get()).waitForFinished();
    if (outcome->error)
        throw Exception(*outcome->error);
    co_return outcome->games;
}

QList<PlatformGame> PlatformGamesWorker::fetchGames(const QVariantMap &arguments)
{
    // Arguments are read as text, so a number 4 becomes "4", and a missing key gives an empty
    // text, not an error.
    const QString platformId = arguments.value(QStringLiteral("platformId")).toString();
    const QString page = arguments.value(QStringLiteral("page")).toString();
    const QUrl url = ApiAddress::build(
        arguments.value(QStringLiteral("baseUrl")).toString(), QStringLiteral("/match/platform"),
        {{QStringLiteral("platform"), platformId},
         {QStringLiteral("skip"), page},
         {QStringLiteral("limit"), arguments.value(QStringLiteral("limit")).toString()}});
    const HttpClient client;
    const HttpResponse response = blockingWait(client.send(ServiceSupport::authorized(
        "GET", url, "Bearer " + arguments.value(QStringLiteral("token")).toString().toUtf8())));
    routingLogger().debug(QStringLiteral("Fetching games for platform ") + platformId +
                          QStringLiteral(", skip: ") + page);
    routingLogger().debug(Redaction::text(response.data));
    return ServiceSupport::recordList<PlatformGame>(response.data);
}
