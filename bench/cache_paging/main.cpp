// Fills a cache file with chat messages over 100 conversations and prints the
// median time of one page of 50 through the repository, of one live-query
// re-delivery after an insert, and of one clearAllData.

#include "api/blocking_wait.h"
#include "cache/app_database.h"
#include "cache/chat_message_repository.h"
#include "cache/repository_manager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int conversations = 100;
constexpr int fillBatch = 5000;

QString conversationId(int index) { return QStringLiteral("conversation-%1").arg(index); }

void fill(AppDatabase &database, int messages)
{
    blockingWait(database.upsert(database.user(),
                                 UserCompanion::insert(QStringLiteral("author"), QStringLiteral("Author"),
                                                       QStringLiteral("author"), QString(), QString(),
                                                       SubscriptionStatus::free, Moment::now())));
    const Moment start = Moment::fromSecondsSinceEpoch(1700000000);
    for (int first = 0; first < messages; first += fillBatch) {
        QList<ChatMessageCompanion> batch;
        for (int i = first; i < std::min(messages, first + fillBatch); ++i)
            batch << ChatMessageCompanion::insert(QStringLiteral("message-%1").arg(i), ChatMessageStatus::read,
                                                  QStringLiteral("Message number %1").arg(i),
                                                  conversationId(i % conversations), QStringLiteral("author"),
                                                  start.addSeconds(i), ChatMessageType::user);
        blockingWait(database.upsertAll(database.chatMessage(), batch));
    }
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double pageOf50(ChatMessageRepository &repository, int runs)
{
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<ChatMessageData> page =
            blockingWait(repository.getMessagesInRoom(conversationId(run % conversations), std::nullopt,
                                                      ChatMessageType::user));
        samples.push_back(timer.nsecsElapsed() / 1e6);
        if (page.size() != 50)
            qFatal("a page held %d messages instead of 50", int(page.size()));
    }
    return median(samples);
}

// Waits for the list's next delivery after `seen` deliveries.
void waitForDelivery(LiveListBase &list, int seen)
{
    if (list.deliveries() > seen)
        return;
    QEventLoop loop;
    QObject::connect(&list, &LiveListBase::changed, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
}

double redelivery(AppDatabase &database, ChatMessageRepository &repository, int runs)
{
    std::unique_ptr<LiveList<ChatMessageWithUser>> room(repository.watchMessagesInRoom(conversationId(0), 50));
    waitForDelivery(*room, 0);
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        const int seen = room->deliveries();
        QElapsedTimer timer;
        timer.start();
        blockingWait(database.upsert(
            database.chatMessage(),
            ChatMessageCompanion::insert(QStringLiteral("live-%1").arg(run), ChatMessageStatus::sent,
                                         QStringLiteral("live"), conversationId(0), QStringLiteral("author"),
                                         Moment::now(), ChatMessageType::user)));
        waitForDelivery(*room, seen);
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(samples);
}

double clearing(AppDatabase &database, int messages, int runs)
{
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        fill(database, messages);
        QElapsedTimer timer;
        timer.start();
        blockingWait(RepositoryManager::instance().clearAllData());
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(samples);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneBench"));
    QCoreApplication::setApplicationName(QStringLiteral("cache_paging"));

    AppDatabase &database = AppDatabase::instance();
    blockingWait(database.connection()->ready());
    ChatMessageRepository repository(database);
    QTextStream out(stdout);

    for (const int messages : {10000, 100000}) {
        blockingWait(RepositoryManager::instance().clearAllData());
        fill(database, messages);
        out << messages << " messages over " << conversations << " conversations\n";
        out << "  page of 50 through the repository: " << pageOf50(repository, 31) << " ms (median of 31)\n";
        out << "  live-query re-delivery after an insert: " << redelivery(database, repository, 31)
            << " ms (median of 31)\n";
        out << "  clearAllData: " << clearing(database, messages, 5) << " ms (median of 5)\n";
        out.flush();
    }
    return 0;
}
