// One run of the client's live channel and cache, for the tests that restart
// the client between messages typed while the channel is down:
//
//   offline_typing_client <application name> <service address> <messages> [--until-sent]
//
// It uses the cache file of that application name, the session in the
// secure store and the stand-in at the address (REST and live channel). It
// starts the channel, types each message of the JSON array <messages>
// ({"id", "conversation", "content", "type"}, in that order) through the
// channel's "chat:new_message" command, and prints "stored" once every one
// waits in the cache. Without --until-sent it then ends, as a client closed
// while the channel is down; with it, it ends once no message waits to be
// sent any more (the channel came up, sent them and had them confirmed).
// Exit status 0, or 1 when that took more than a minute.
#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "live/sockets_service.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

QCoro::Task<qsizetype> waitingCount()
{
    co_return (co_await RepositoryManager::instance().chatMessage.getAllSentMessages()).size();
}

// Polls the cache until `done` holds for the number of waiting messages.
template <typename Done> QCoro::Task<bool> waitForCount(Done done)
{
    for (int i = 0; i < 600; ++i) {
        if (done(co_await waitingCount()))
            co_return true;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(100ms);
        co_await timer;
    }
    co_return false;
}

QCoro::Task<int> typeOffline(QJsonArray messages, bool untilSent)
{
    SocketsService::Dependencies dependencies;
    dependencies.connectionTemplate.reconnectionDelay = 50ms;
    dependencies.connectionTemplate.reconnectionDelayMax = 200ms;
    SocketsService channel(dependencies);
    co_await channel.run();
    const qsizetype before = co_await waitingCount();
    for (const QJsonValue &message : messages)
        channel.invoke(QStringLiteral("chat:new_message"), message.toObject().toVariantMap());
    if (!co_await waitForCount([&](qsizetype count) { return count == before + messages.size(); }))
        co_return 1;
    std::printf("stored\n");
    std::fflush(stdout);
    if (untilSent && !co_await waitForCount([](qsizetype count) { return count == 0; }))
        co_return 1;
    channel.stop();
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4)
        return 2;
    QCoreApplication::setApplicationName(arguments.at(1));
    Configuration::instance().loadFromText(
        QStringLiteral("API_URL=%1\nSOCKETS_URL=%1\n").arg(arguments.at(2)));
    const QJsonArray messages = QJsonDocument::fromJson(arguments.at(3).toUtf8()).array();
    const bool untilSent = arguments.contains(QStringLiteral("--until-sent"));
    QCoro::connect(typeOffline(messages, untilSent), &application,
                   [](int status) { QCoreApplication::exit(status); });
    return application.exec();
}
