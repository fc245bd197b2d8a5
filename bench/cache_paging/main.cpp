// Fills a cache file with chat messages over 100 conversations and prints the
// median time of one page of 50 through the repository (the newest page and
// one before a cursor), of the same keyset query run on the same file by a
// plain SQLite connection, their ratio, of one live-query re-delivery after an
// insert, and of one clearAllData. The page before a cursor and the plain
// query are measured in rounds, one after the other in each, and the ratio is
// the median of the rounds' ratios: a single pair of medians moves by more
// than the goal's margin from one run to the next.

#include "cache/app_database.h"
#include "cache/chat_message_repository.h"
#include "cache/repository_manager.h"
#include "core/app_paths.h"
#include "peers/task_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int conversations = 100;
constexpr int fillBatch = 5000;
constexpr int samplesPerMedian = 31;
constexpr int roundCount = 5;
// The most a page through the repository may take of the plain query, up to
// this many cached messages.
constexpr double pagingGoal = 2.0;
constexpr int pagingGoalUpTo = 100000;

QString conversationId(int index)
{
    return QStringLiteral("conversation-%1").arg(index);
}

void fill(AppDatabase &database, int messages)
{
    await(database.upsert(database.user(),
                          UserCompanion::insert(QStringLiteral("author"), QStringLiteral("Author"),
                                                QStringLiteral("author"), QString(), QString(),
                                                SubscriptionStatus::free, Moment::now())));
    const Moment start = Moment::fromSecondsSinceEpoch(1700000000);
    for (int first = 0; first < messages; first += fillBatch) {
        QList<ChatMessageCompanion> batch;
        for (int i = first; i < std::min(messages, first + fillBatch); ++i)
            batch << ChatMessageCompanion::insert(
                QStringLiteral("message-%1").arg(i), ChatMessageStatus::read,
                QStringLiteral("Message number %1").arg(i), conversationId(i % conversations),
                QStringLiteral("author"), start.addSeconds(i), ChatMessageType::user);
        await(database.upsertAll(database.chatMessage(), batch));
    }
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// A message in the middle of the conversation's history: the cursor of a page
// that starts deep in it.
QString cursorOf(int conversation, int messages)
{
    return QStringLiteral("message-%1").arg(messages / 2 / conversations * conversations + conversation);
}

double pageOf50(ChatMessageRepository &repository, int messages, bool withCursor, int runs)
{
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        const int conversation = run % conversations;
        const std::optional<QString> cursor =
            withCursor ? std::optional<QString>(cursorOf(conversation, messages)) : std::nullopt;
        QElapsedTimer timer;
        timer.start();
        const QList<ChatMessageData> page =
            await(repository.getMessagesInRoom(conversationId(conversation), cursor, ChatMessageType::user));
        samples.push_back(timer.nsecsElapsed() / 1e6);
        if (page.size() != 50)
            qFatal("a page held %d messages instead of 50", int(page.size()));
    }
    return median(samples);
}

// Where a page before the message continues: its full date, tie rank and row id.
ChatMessageRepository::PageKey keyOf(sqlite3 *db, const QString &messageId)
{
    sqlite3_stmt *prepared = nullptr;
    sqlite3_prepare_v2(db, "SELECT full_date, tie_rank, rowid FROM chat_message WHERE id = ?", -1, &prepared,
                       nullptr);
    const QByteArray id = messageId.toUtf8();
    sqlite3_bind_text(prepared, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    ChatMessageRepository::PageKey key;
    if (sqlite3_step(prepared) == SQLITE_ROW)
        key = {sqlite3_column_int64(prepared, 0), sqlite3_column_int64(prepared, 1),
               sqlite3_column_int64(prepared, 2)};
    sqlite3_finalize(prepared);
    return key;
}

// The keyset query of a page before the cursor (whose key is known), prepared, bound and stepped through
// every column by a plain SQLite connection on the same file.
double rawKeysetPage(const QString &file, ChatMessageRepository &repository, int messages, int runs)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(file));
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        const int conversation = run % conversations;
        const QString cursor = cursorOf(conversation, messages);
        const ChatMessageRepository::PageKey key = keyOf(db, cursor);
        QElapsedTimer timer;
        timer.start();
        const SqlStatement statement =
            repository.roomPageQuery(conversationId(conversation), key).statement();
        const QByteArray sql = statement.sql.toUtf8();
        sqlite3_stmt *prepared = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &prepared, nullptr);
        for (int index = 0; index < statement.arguments.size(); ++index) {
            const QVariant &value = statement.arguments.at(index);
            if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text(prepared, index + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(prepared, index + 1, value.toLongLong());
            }
        }
        int rows = 0;
        while (sqlite3_step(prepared) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(prepared); ++column)
                sqlite3_column_text(prepared, column);
            ++rows;
        }
        sqlite3_finalize(prepared);
        samples.push_back(timer.nsecsElapsed() / 1e6);
        if (rows != 50)
            qFatal("a raw page held %d messages instead of 50", rows);
    }
    sqlite3_close(db);
    return median(samples);
}

struct PagingRounds {
    std::vector<double> repository;
    std::vector<double> plain;
    std::vector<double> ratios;
};

PagingRounds measureRounds(const QString &file, ChatMessageRepository &repository, int messages)
{
    PagingRounds rounds;
    for (int round = 0; round < roundCount; ++round) {
        const double repositoryPage = pageOf50(repository, messages, true, samplesPerMedian);
        const double plainPage = rawKeysetPage(file, repository, messages, samplesPerMedian);
        rounds.repository.push_back(repositoryPage);
        rounds.plain.push_back(plainPage);
        rounds.ratios.push_back(repositoryPage / plainPage);
    }
    return rounds;
}

QString goalText(double ratio, int messages)
{
    if (messages > pagingGoalUpTo)
        return {};
    return QStringLiteral(" (goal at most %1: %2)")
        .arg(pagingGoal)
        .arg(ratio <= pagingGoal ? "met" : "missed");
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
    std::unique_ptr<LiveList<ChatMessageWithUser>> room(
        repository.watchMessagesInRoom(conversationId(0), 50));
    waitForDelivery(*room, 0);
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        const int seen = room->deliveries();
        QElapsedTimer timer;
        timer.start();
        await(database.upsert(database.chatMessage(),
                              ChatMessageCompanion::insert(QStringLiteral("live-%1").arg(run),
                                                           ChatMessageStatus::sent, QStringLiteral("live"),
                                                           conversationId(0), QStringLiteral("author"),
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
        await(RepositoryManager::instance().clearAllData());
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
    await(database.connection()->ready());
    ChatMessageRepository repository(database);
    QTextStream out(stdout);

    const QString file =
        DatabaseConnection::filePath(AppPaths::applicationSupportDirectory(), QStringLiteral("quorvane"));
    for (const int messages : {10000, 100000, 1000000}) {
        await(RepositoryManager::instance().clearAllData());
        QElapsedTimer filling;
        filling.start();
        fill(database, messages);
        out << messages << " messages over " << conversations << " conversations (filled in "
            << filling.elapsed() / 1000.0 << " s)\n";
        out << "  newest page of 50 through the repository: "
            << pageOf50(repository, messages, false, samplesPerMedian) << " ms (median of "
            << samplesPerMedian << ")\n";
        const PagingRounds rounds = measureRounds(file, repository, messages);
        const double ratio = median(rounds.ratios);
        out << "  page of 50 before a cursor through the repository: " << median(rounds.repository)
            << " ms; the same keyset query in plain SQLite: " << median(rounds.plain) << " ms (medians of "
            << roundCount << " rounds of " << samplesPerMedian << ", in turn)\n";
        out << "  repository / plain: " << ratio << goalText(ratio, messages) << ", median of the rounds' "
            << *std::min_element(rounds.ratios.begin(), rounds.ratios.end()) << " to "
            << *std::max_element(rounds.ratios.begin(), rounds.ratios.end()) << "\n";
        out << "  live-query re-delivery after an insert: "
            << redelivery(database, repository, samplesPerMedian) << " ms (median of " << samplesPerMedian
            << ")\n";
        // Filling a million messages again for every clearing would take minutes.
        const int clearings = messages >= 1000000 ? 1 : 5;
        out << "  clearAllData: " << clearing(database, messages, clearings) << " ms (median of " << clearings
            << ")\n";
        out.flush();
    }
    return 0;
}
