/*
 * Opens databases by name from one or more threads and checks that they reach a single worker, and
 * what an opening does when the name is taken by a worker that lost a race, closed its port or
 * never answers. A connection finds its worker through the NameRegistry, which holds one entry for
 * connecting and one for control, so several tests plant or read entries there. Worker serials
 * show whether two connections were served by the same worker. The last tests cover live queries,
 * which rerun after a write that names a table they read. Results cross threads, so most checks
 * poll until the expected state appears.
 */
#include "cache/app_database.h"
#include "cache/sql/database_server.h"
#include "core/failures.h"
#include "core/name_registry.h"
#include "error_of.h"
#include "peers/task_wait.h"
#include "test_part.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

// A registration left by a worker that is alive but never answers: its
// receiver lives in a thread whose event loop does not run.
class SilentWorker {
public:
    // The thread is deliberately left unstarted, so whatever is queued for the receiver stays in
    // its queue while the port still looks open.
    SilentWorker()
    {
        // It has no parent, because Qt refuses to move an object with a parent to another thread.
        m_receiver = new QObject;
        m_receiver->moveToThread(&m_thread);
        port = std::make_shared<WorkerPort>(m_receiver);
    }

    ~SilentWorker()
    {
        // The port is closed first, then the thread runs just long enough to delete the receiver
        // in the thread it belongs to.
        port->close();
        QObject::connect(&m_thread, &QThread::started, m_receiver, &QObject::deleteLater);
        // The QThread object belongs to the thread that is about to block in wait(). A queued
        // quit() would never run and the wait would not end, so the call is made directly from the
        // worker thread.
        QObject::connect(m_receiver, &QObject::destroyed, &m_thread, &QThread::quit, Qt::DirectConnection);
        m_thread.start();
        m_thread.wait();
    }

    std::shared_ptr<WorkerPort> port;

private:
    QThread m_thread;
    QObject *m_receiver;
};

// Builds the upsert from the table description alone, so a test can send it through a bare
// DatabaseConnection. A new id adds a row.
SqlStatement conversationUpsert(const QString &id)
{
    const ConversationCompanion record{.id = id, .hasReachedEnd = true};
    return TableStatements::upsert(ConversationTable(), record.toColumns());
}

// Goes with each raw write to say which table it touched. The name has to match the table the live
// queries read, or they would not rerun.
const TableUpdates conversationChanged{{QStringLiteral("conversation"), UpdateKind::insert}};

} // namespace

// The slots share one directory and one registry for the process. Tests that open a database by
// name therefore each use a name of their own, so that no file or entry of one is found by
// another.
class TestCacheWorker : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_directory;

    // The opening is still under way when this returns; ready() tells whether it succeeded. The
    // caller owns the connection and ends it by dropping the pointer.
    std::unique_ptr<DatabaseConnection> open(const QString &name)
    {
        return std::make_unique<DatabaseConnection>(name, m_directory.path(), AppDatabase::schema());
    }

private slots:
    void initTestCase()
    {
        // Qt builds its standard data path from these two names and, on Linux, XDG_DATA_HOME. They
        // are set before the first slot because AppDatabase::instance() is given no directory.
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_cache_worker"));
        qputenv("XDG_DATA_HOME", m_directory.path().toUtf8());
    }

    void twoPartsOpeningAtOnceShareOneWorkerAndSeeEachOthersWrites()
    {
        TestPart writer;
        TestPart reader;
        // Both openings are posted without waiting, so they can overlap and race for the same
        // name.
        writer.post([] { AppDatabase::instance(); });
        reader.post([] { AppDatabase::instance(); });
        // Runs on the thread of the part it is handed to, so it reports the worker which that part
        // reached.
        const auto serialOf = [] {
            AppDatabase &database = AppDatabase::instance();
            await(database.connection()->ready());
            return database.connection()->workerSerial();
        };
        const quint64 writerWorker = writer.run(serialOf);
        // Checked first, because two serials of 0 would also pass the comparison below.
        QVERIFY(writerWorker != 0);
        QCOMPARE(reader.run(serialOf), writerWorker);

        // The updates arrive on the reader's thread while the test thread polls the list.
        QMutex mutex;
        QList<qsizetype> seen;
        const auto seenSoFar = [&] {
            QMutexLocker lock(&mutex);
            return seen;
        };
        LiveQuery *users = reader.run([&] {
            AppDatabase &database = AppDatabase::instance();
            LiveQuery *query = database.watch(SelectQuery(database.user()));
            QObject::connect(query, &LiveQuery::updated, query, [&](const QueryResult &rows) {
                QMutexLocker lock(&mutex);
                seen << rows.size();
            });
            return query;
        });
        // The empty result has to arrive before the write. Otherwise the first run could already
        // find the new row, and the list would be {1} instead of {0, 1}.
        QTRY_COMPARE(seenSoFar(), QList<qsizetype>{0});

        std::atomic_int writerNotices = 0;
        writer.run([&] {
            AppDatabase &database = AppDatabase::instance();
            QObject::connect(database.connection(), &DatabaseConnection::tablesUpdated, database.connection(),
                             [&](const TableUpdates &) { ++writerNotices; });
            await(database.upsert(database.user(), UserCompanion::insert("u1", "Ann", "ann", "t", "i",
                                                                         SubscriptionStatus::free)));
            // The writer's own notice has been counted by the time its upsert is finished.
            QCOMPARE(writerNotices.load(), 1);
        });
        QTRY_COMPARE(seenSoFar(), (QList<qsizetype>{0, 1}));

        // A round trip through the worker: a notice echoed back to the writer would have arrived first.
        writer.run([] {
            AppDatabase &database = AppDatabase::instance();
            await(database.select(SelectQuery(database.user())));
        });
        QCOMPARE(writerNotices.load(), 1);
        // The query is deleted on its own thread, and before this slot returns: mutex and seen
        // were declared after the parts, so they are destroyed before them while the slot still
        // refers to them.
        reader.run([users] { delete users; });
    }

    void workerThatLostTheNameEndsWithoutServing()
    {
        auto winner = open(QStringLiteral("race"));
        // The first worker must hold the name before the second starts, so that the outcome of the
        // race is fixed.
        await(winner->ready());
        const quint64 serving = winner->workerSerial();

        std::atomic_bool sent = false;
        // Starts a worker directly. Going through open() would find the registered worker and
        // never create a second one.
        QThread *loser = DatabaseServer::createWorker(WorkerStartRecord{
            .databaseName = QStringLiteral("race"),
            .shareAcrossWorkers = true,
            .databaseDirectory = m_directory.path(),
            .filePath = DatabaseConnection::filePath(m_directory.path(), QStringLiteral("race")),
            .sendConnectPort = [&](std::shared_ptr<WorkerPort>) { return sent = true; },
        });
        bool ended = false;
        // Connected before start() so that the end cannot be missed. The context object makes the
        // lambda run on the test thread, so a plain bool is enough here, while sent can be set
        // from another thread and is atomic.
        connect(loser, &QThread::finished, this, [&] { ended = true; });
        loser->start();
        QTRY_VERIFY(ended);
        QVERIFY(!sent);

        // The loser must not have taken the winner's entry with it: a later opening still reaches
        // the same worker.
        auto later = open(QStringLiteral("race"));
        await(later->ready());
        QCOMPARE(later->workerSerial(), serving);
    }

    void closedRegistrationCountsAsAbsent()
    {
        QObject gone;
        auto stale = std::make_shared<WorkerPort>(&gone);
        QVERIFY(
            NameRegistry::registerName(DatabaseConnection::connectionName(QStringLiteral("closed")), stale));
        // Closed only after the registration succeeded, so the name was really held by this port.
        stale->close();

        auto connection = open(QStringLiteral("closed"));
        await(connection->ready());
        QVERIFY(connection->workerSerial() != 0);
        // The entry now belongs to the worker that the opening started, not to the closed port.
        QVERIFY(NameRegistry::lookup(DatabaseConnection::connectionName(QStringLiteral("closed"))) != stale);
    }

    void silentRegistrationWithSilentControlIsReplacedByAFreshWorker()
    {
        SilentWorker silent;
        const QString name = QStringLiteral("silent-with-control");
        QVERIFY(NameRegistry::registerName(DatabaseConnection::connectionName(name), silent.port));
        // With a control entry present as well, the opening can give up on the silent worker and
        // put a new one in its place. The next test leaves this entry out.
        SilentWorker control;
        QVERIFY(NameRegistry::registerName(DatabaseConnection::controlName(name), control.port));

        auto connection = open(name);
        await(connection->ready());
        const auto serving = NameRegistry::lookup(DatabaseConnection::connectionName(name));
        QVERIFY(serving);
        QVERIFY(serving != silent.port);
        // A changed entry alone would not show that the new worker serves, so one row is written
        // through it.
        QCOMPARE(await(connection->write(conversationUpsert("c1"), conversationChanged)).changes, 1);
    }

    void silentRegistrationWithoutControlFailsTheOpeningAfterBoundedRetries()
    {
        SilentWorker silent;
        const QString name = QStringLiteral("silent-without-control");
        QVERIFY(NameRegistry::registerName(DatabaseConnection::connectionName(name), silent.port));

        auto connection = open(name);
        const QString failure = errorOf([&] { await(connection->ready()); });
        // The count is taken from the constant, so the expected text follows a change of the retry
        // limit.
        QVERIFY2(failure.contains(QStringLiteral("did not answer %1 connection requests in a row")
                                      .arg(QString::number(DatabaseConnection::maxConnectTimeouts))),
                 qPrintable(failure));
        QVERIFY(connection->hasFailed());
        // A request made after the failed opening reports that same failure.
        QCOMPARE(errorOf([&] { await(connection->select({QStringLiteral("SELECT 1"), {}})); }), failure);
        // Takes back the entry this test made, so that it does not outlive the slot.
        NameRegistry::remove(DatabaseConnection::connectionName(name));
    }

    void workerEndsWhenTheLastPartDisconnects()
    {
        const QString name = QStringLiteral("lifetime");
        auto first = open(name);
        auto second = open(name);
        await(first->ready());
        await(second->ready());
        QCOMPARE(second->workerSerial(), first->workerSerial());

        // One of two connections goes. The worker has to go on answering the other and keep its
        // entry.
        first.reset();
        QCOMPARE(await(second->select({QStringLiteral("SELECT 1"), {}})).scalar().toInt(), 1);
        QVERIFY(NameRegistry::lookup(DatabaseConnection::connectionName(name)));
        second.reset();
        // The worker ends on its own thread, so both entries are polled until they are gone.
        QTRY_VERIFY(!NameRegistry::lookup(DatabaseConnection::connectionName(name)));
        QTRY_VERIFY(!NameRegistry::lookup(DatabaseConnection::controlName(name)));
    }

    void liveQueryRunsOneAtATimeAndDeliversInRunOrder()
    {
        auto connection = open(QStringLiteral("live"));
        const SelectQuery conversations{ConversationTable()};
        LiveQuery query(connection.get(), conversations.statement(), conversations.readTables());
        const SelectQuery users{UserTable()};
        LiveQuery unrelated(connection.get(), users.statement(), users.readTables());
        QList<qsizetype> sizes;
        connect(&query, &LiveQuery::updated, this, [&](const QueryResult &rows) { sizes << rows.size(); });
        // Both queries finish their first run before any write, which fixes the starting point of
        // the run counts below.
        QTRY_COMPARE(sizes, QList<qsizetype>{0});
        QTRY_COMPARE(unrelated.runCount(), 1);

        constexpr int writes = 20;
        // All twenty writes are started before the first is awaited, so notices can arrive while a
        // run of the query is still going on.
        std::vector<QCoro::Task<WriteResult>> running;
        for (int i = 0; i < writes; ++i)
            running.push_back(
                connection->write(conversationUpsert(QStringLiteral("c%1").arg(i)), conversationChanged));
        for (auto &task : running)
            await(std::move(task));

        QTRY_COMPARE(sizes.last(), writes);
        // Rows are only added, so a smaller count after a larger one would mean that an older
        // result was delivered late.
        QVERIFY(std::is_sorted(sizes.cbegin(), sizes.cend()));
        // One first run plus at most one per write gives 21. Notices that arrive during a run may
        // share the next one, so fewer is fine.
        QVERIFY(query.runCount() <= writes + 1);
        // This query reads only the user table, which no write here names.
        QCOMPARE(unrelated.runCount(), 1);
    }

    // Parts on their own threads write at once, round after round; every live
    // query of every part, the writers' own included, must deliver each
    // round's rows, whatever order the notices and the runs cross in.
    void everyWriteReachesEveryLiveQueryOfEveryPart()
    {
        const QString name = QStringLiteral("stress");
        constexpr int partCount = 4;
        constexpr int queriesPerPart = 3;
        constexpr int rounds = 60;
        std::vector<std::unique_ptr<TestPart>> parts;
        // Plain pointers, because each connection is created and deleted on the thread of its
        // part.
        std::vector<DatabaseConnection *> connections(partCount, nullptr);
        QMutex mutex;
        // -1 marks a query that has delivered nothing yet, as distinct from 0 for an empty result.
        QList<qsizetype> delivered(partCount * queriesPerPart, -1);
        const auto deliveredSoFar = [&] {
            QMutexLocker lock(&mutex);
            return delivered;
        };
        const SelectQuery conversations{ConversationTable()};
        for (int p = 0; p < partCount; ++p) {
            parts.push_back(std::make_unique<TestPart>());
            connections[p] = parts.back()->run([&, p] {
                auto *connection = new DatabaseConnection(name, m_directory.path(), AppDatabase::schema());
                for (int q = 0; q < queriesPerPart; ++q) {
                    // The connection is the parent, so deleting it also deletes its queries.
                    auto *query = new LiveQuery(connection, conversations.statement(),
                                                conversations.readTables(), connection);
                    // Gives each of the 12 queries its own place: part 2, query 1 writes to 2 * 3
                    // + 1 = 7.
                    const int slot = p * queriesPerPart + q;
                    QObject::connect(query, &LiveQuery::updated, query, [&, slot](const QueryResult &rows) {
                        QMutexLocker lock(&mutex);
                        delivered[slot] = rows.size();
                    });
                }
                return connection;
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(deliveredSoFar(), QList<qsizetype>(partCount * queriesPerPart, 0), 20000);

        for (int round = 1; round <= rounds; ++round) {
            for (int p = 0; p < partCount; ++p) {
                DatabaseConnection *connection = connections[p];
                const QString id = QStringLiteral("r%1-p%2").arg(round).arg(p);
                // Posted, not run, so the four writes of a round overlap. The ids are unique, so
                // each write adds a row.
                parts[p]->post(
                    [connection, id] { connection->write(conversationUpsert(id), conversationChanged); });
            }
            // Round 3 expects 3 * 4 = 12 rows everywhere. Waiting after every round keeps a later
            // notice from hiding a lost one.
            const QList<qsizetype> expected(partCount * queriesPerPart, round * partCount);
            QTRY_COMPARE_WITH_TIMEOUT(deliveredSoFar(), expected, 20000);
        }

        for (int p = 0; p < partCount; ++p)
            parts[p]->run([connection = connections[p]] { delete connection; });
        QTRY_VERIFY(!NameRegistry::lookup(DatabaseConnection::connectionName(name)));
    }

    void droppedLiveQueryDeliversNothing()
    {
        auto connection = open(QStringLiteral("dropped"));
        const SelectQuery conversations{ConversationTable()};
        int delivered = 0;
        auto query = std::make_unique<LiveQuery>(connection.get(), conversations.statement(),
                                                 conversations.readTables());
        connect(query.get(), &LiveQuery::updated, this, [&] { ++delivered; });
        QTRY_COMPARE(delivered, 1);
        auto write = connection->write(conversationUpsert("c1"), conversationChanged);
        // The query goes while the write that would make it run again is still under way.
        query.reset();
        await(std::move(write));
        // One more round trip gives a late result time to arrive before the count is checked.
        await(connection->select({QStringLiteral("SELECT 1"), {}}));
        QCOMPARE(delivered, 1);
    }
};

QTEST_GUILESS_MAIN(TestCacheWorker)
#include "tst_cache_worker.moc"
