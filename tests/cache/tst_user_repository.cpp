/*
 * Checks when UserRepository answers from the cached user table and when it asks the service,
 * using a server process whose request log and faults the cases control. Cases put rows in with a
 * chosen time stamp, read through the repository, then compare the result with the logged requests
 * and the rows stored. Reads of one user refresh old rows, while reads of several users fetch only
 * those missing. The remaining cases cover failures, the lookup through a friendship and the
 * number of threads used by many reads at once.
 */
#include "cache/repository_test_support.h"
#include "cache/user_repository.h"

#include <QTest>

using namespace RepositoryTestSupport;

class TestUserRepository : public QObject {
    Q_OBJECT

    DevserverProcess m_server;
    AppDatabase *m_database = nullptr;
    // Handed to the repository as its time source, so a case can set the age of a row exactly
    // without waiting.
    TestClock m_clock;
    QString m_bruno;
    QString m_carla;
    QString m_diego;

    // Each call builds a new repository over the same database and clock, so what one call leaves
    // for the next is found in the tables and not in the object.
    UserRepository repository() { return UserRepository(*m_database, m_clock.clock()); }

    // The stamp becomes the row's lastUpdated, the value the repository measures age from.
    void cacheUser(const QString &id, const QString &name, const Moment &stamp)
    {
        await(repository().createOrUpdateUser(
            UserCompanion::insert(id, name, QStringLiteral("handle"), QStringLiteral("t.png"),
                                  QStringLiteral("i.png"), SubscriptionStatus::free, stamp)));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(startSignedIn(m_server, "tst_user_repository"), qPrintable(m_server.errorText()));
        m_database = &openCache();
        // The server's ids are looked up by name once; the cases build request paths and expected
        // bodies from them.
        m_bruno = seededUserId(m_server, QStringLiteral("bruno"));
        m_carla = seededUserId(m_server, QStringLiteral("carla"));
        m_diego = seededUserId(m_server, QStringLiteral("diego"));
    }

    void init()
    {
        // Runs before each data row as well as each plain case, so request counts start from zero.
        // The clock is not reset here and keeps what an earlier case set, which is why later cases
        // take their stamps from m_clock.now().
        emptyEveryTable(*m_database);
        m_server.clearRequests();
        m_server.clearFaults();
    }

    void singleReadRefreshesOnceTheRowIsAnHourOld_data()
    {
        QTest::addColumn<qint64>("ageMicros");
        QTest::addColumn<bool>("fetches");
        const qint64 second = 1000000;
        QTest::newRow("30:00") << 1800 * second << false;
        QTest::newRow("59:59") << 3599 * second << false;
        // One microsecond under the hour, 3,599,999,999, still counts as fresh; the next row,
        // exactly 3,600,000,000, fetches. The limit itself is therefore already too old.
        QTest::newRow("59:59.999999") << 3600 * second - 1 << false;
        QTest::newRow("60:00") << 3600 * second << true;
        // A stamp 600 seconds ahead of the clock gives a negative age, which counts as fresh.
        QTest::newRow("stamp in the future") << -600 * second << false;
    }

    void singleReadRefreshesOnceTheRowIsAnHourOld()
    {
        QFETCH(qint64, ageMicros);
        QFETCH(bool, fetches);
        // The stamp lies a day back, so even at the 60:00 row the clock is about 23 hours behind
        // real time. A refreshed row stamped with the system time instead of m_clock would fail
        // the last comparison.
        const Moment stamp = Moment::now().wholeSeconds().addSeconds(-86400);
        cacheUser(m_bruno, QStringLiteral("Cached name"), stamp);
        m_clock.set(stamp.addMicroseconds(ageMicros));

        const UserData user = await(repository().getUserById(m_bruno));

        QCOMPARE(requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/user/info/") + m_bruno).size(),
                 fetches ? 1 : 0);
        QCOMPARE(user.name, fetches ? QStringLiteral("Bruno Silva") : QStringLiteral("Cached name"));
        QCOMPARE(user.lastUpdated.secondsSinceEpoch(),
                 fetches ? m_clock.now().secondsSinceEpoch() : stamp.secondsSinceEpoch());
    }

    void missingUserIsFetchedAndStored()
    {
        // The table was emptied by init(), so this read finds no row and has to go to the service.
        const UserData user = await(repository().getUserById(m_carla));
        QCOMPARE(user.id, m_carla);
        QCOMPARE(user.username, QStringLiteral("carla"));
        QCOMPARE(countRows(*m_database, QStringLiteral("user")), 1);
    }

    // Each thread the process ever ran keeps a heap arena of its own until the
    // process ends, so a flood of reads (a friend request each) must not run
    // a network thread per read.
    void aFloodOfReadsSharesOneNetworkThread()
    {
        // Far above the four extra threads allowed below, so a thread for each read could not pass
        // unnoticed.
        constexpr int reads = 100;
        const QJsonArray ids = m_server
                                   .call("POST", QStringLiteral("/__test/users"),
                                         QJsonObject{{"count", reads},
                                                     {"prefix", QStringLiteral("reader")},
                                                     {"picture", QStringLiteral("cGljdHVyZQ==")},
                                                     {"contentType", QStringLiteral("image/jpeg")}})
                                   .toObject()
                                   .value(QStringLiteral("ids"))
                                   .toArray();
        QCOMPARE(ids.size(), reads);
        UserRepository flooded = repository();
        // Ties the callbacks to this scope: if the wait fails and the function returns, late
        // answers no longer reach the local counter.
        QObject context;
        // Created before the first read so that the threads already running are not counted as
        // extra.
        const ThreadPeak threads;
        int answered = 0;
        // The reads are started without awaiting them, so all 100 are under way together; awaiting
        // each in turn would never build up the load.
        for (const QJsonValue &id : ids)
            QCoro::connect(flooded.getUserById(id.toString()), &context,
                           [&answered](const UserData &) { ++answered; });
        QVERIFY(waitUntil([&] { return answered == reads; }));
        QCOMPARE(countRows(*m_database, QStringLiteral("user")), reads);
        QVERIFY2(threads.extra() <= 4,
                 qPrintable(QStringLiteral("%1 threads more while the reads ran").arg(threads.extra())));
    }

    void unknownUserFailsAndLeavesTheCacheAlone()
    {
        DebugCapture debug;
        const std::exception_ptr failure =
            failureOf(repository().getUserById(QStringLiteral("0000000000000000deadbeef")));
        QVERIFY(failure);
        QVERIFY(debug.anyStartsWith(QStringLiteral("Error in getUserById: ")));
        // A failed lookup must not leave a placeholder row behind.
        QCOMPARE(countRows(*m_database, QStringLiteral("user")), 0);
    }

    void aStaleRowStandsInOnlyWhileTheServiceCannotBeReached_data()
    {
        // Status 0 stands for no HTTP answer at all; the other values are codes sent back in place
        // of the user. Only 0, 503 and 504 keep the stale row, while 500 counts as the service's
        // own answer and fails the read.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the port is closed") << 0 << true;
        QTest::newRow("a gateway answers 503") << 503 << true;
        QTest::newRow("a gateway answers 504") << 504 << true;
        QTest::newRow("the service answers 404") << 404 << false;
        QTest::newRow("the service answers 403") << 403 << false;
        QTest::newRow("the service answers 401") << 401 << false;
        QTest::newRow("the service answers 500") << 500 << false;
    }

    // A row from yesterday is what the cache knows; only the service's own
    // answer about the user replaces it with a failure.
    void aStaleRowStandsInOnlyWhileTheServiceCannotBeReached()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        // A day is well past the hour after which a single read refreshes, so each data row really
        // attempts a request.
        const Moment stamp = m_clock.now().addSeconds(-86400);
        cacheUser(m_bruno, QStringLiteral("Cached name"), stamp);
        DebugCapture debug;
        std::exception_ptr failure;
        std::optional<UserData> user;
        {
            const auto fault = planRefreshFault(m_server, QStringLiteral("/user/info/") + m_bruno, status);
            // Caught by hand because either outcome is needed afterwards: the user when the row is
            // kept, the exception when it is not.
            try {
                user = await(repository().getUserById(m_bruno));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        QCOMPARE(!failure, kept);
        // Exactly one of the two messages is expected for each status, so a kept row is not logged
        // as an error.
        QCOMPARE(debug.anyStartsWith(QStringLiteral("Kept the cached row in getUserById")), kept);
        QCOMPARE(debug.anyStartsWith(QStringLiteral("Error in getUserById: ")), !kept);
        if (kept) {
            QCOMPARE(user->name, QStringLiteral("Cached name"));
            QCOMPARE(user->lastUpdated.secondsSinceEpoch(), stamp.secondsSinceEpoch());
        }
        // The batch read returns cached rows whatever their age and sends nothing, so it shows the
        // stored row without starting another refresh. The row must be unchanged even after a 404.
        const UserData row = await(repository().getUsersByIds(QStringList{m_bruno})).first();
        QCOMPARE(row.name, QStringLiteral("Cached name"));
        QCOMPARE(row.lastUpdated.secondsSinceEpoch(), stamp.secondsSinceEpoch());
    }

    void aMissingRowFailsWhileTheServiceCannotBeReached()
    {
        // With no row to stand in, an unreachable service has to end in a failure.
        const UnreachableService away(m_server);
        QVERIFY(failureOf(repository().getUserById(m_carla)));
        QCOMPARE(countRows(*m_database, QStringLiteral("user")), 0);
    }

    void batchReadFetchesOnlyTheMissingUsersInOneRequest()
    {
        // Five days old on purpose: the batch read must still take this row as it is and leave its
        // id out of the request.
        cacheUser(m_bruno, QStringLiteral("Cached name"), m_clock.now().addSeconds(-5 * 86400));

        const QList<UserData> users =
            await(repository().getUsersByIds(QStringList{m_bruno, m_carla, m_diego}));

        const QJsonArray batches =
            requestsTo(m_server, QStringLiteral("POST"), QStringLiteral("/user/info/multiple"));
        QCOMPARE(batches.size(), 1);
        // The ids are expected in the order they were asked for, with only the cached one removed.
        QCOMPARE(bodyOf(batches.first().toObject()).value(QStringLiteral("ids")).toArray(),
                 (QJsonArray{m_carla, m_diego}));
        QCOMPARE(users.size(), 3);
        // Looks the cached user up by id, so the case does not depend on the order of the returned
        // list.
        for (const UserData &user : users) {
            if (user.id == m_bruno)
                QCOMPARE(user.name, QStringLiteral("Cached name"));
        }
    }

    void batchReadOfCachedUsersAsksNothing_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty list") << true;
        QTest::newRow("only cached ids, days old") << false;
    }

    void batchReadOfCachedUsersAsksNothing()
    {
        QFETCH(bool, empty);
        // The row is cached for the empty list too, so a read that took no ids to mean all users
        // would return one and fail.
        cacheUser(m_bruno, QStringLiteral("Cached name"), m_clock.now().addSeconds(-9 * 86400));
        const QStringList ids = empty ? QStringList() : QStringList{m_bruno};
        const QList<UserData> users = await(repository().getUsersByIds(ids));
        QCOMPARE(users.size(), empty ? 0 : 1);
        QCOMPARE(m_server.requests().size(), 0);
    }

    void userByFriendship_data()
    {
        QTest::addColumn<bool>("friendshipCached");
        QTest::addColumn<bool>("userKnown");
        QTest::addColumn<bool>("answered");
        QTest::newRow("friendship not cached") << false << true << false;
        QTest::newRow("other user fetched") << true << true << true;
        QTest::newRow("other user unknown") << true << false << false;
    }

    void userByFriendship()
    {
        QFETCH(bool, friendshipCached);
        QFETCH(bool, userKnown);
        QFETCH(bool, answered);
        // The second id belongs to no user on the server, so the friendship exists while its other
        // user cannot be fetched.
        const QString other = userKnown ? m_diego : QStringLiteral("0000000000000000deadbeef");
        if (friendshipCached)
            await(m_database->upsert(m_database->friendship(),
                                     FriendshipCompanion::insert(QStringLiteral("f1"), other,
                                                                 FriendshipStatus::alive, m_clock.now())));
        DebugCapture debug;
        // Unlike getUserById(), an unknown user gives an empty result here instead of an
        // exception.
        const std::optional<UserData> user = await(repository().getUserByFriendship(QStringLiteral("f1")));
        QCOMPARE(user.has_value(), answered);
        if (answered)
            QCOMPARE(user->id, m_diego);
        // A cached friendship costs one request for the other user, even when that request fails.
        // Without the friendship there is no id to ask for, so nothing is sent.
        QCOMPARE(m_server.requests().size(), friendshipCached ? 1 : 0);
        // Only the failed fetch is logged; a friendship that is not cached is an ordinary empty
        // answer.
        QCOMPARE(debug.anyStartsWith(QStringLiteral("Error in getUserByFriendship: ")),
                 friendshipCached && !userKnown);
    }
};

QTEST_GUILESS_MAIN(TestUserRepository)
#include "tst_user_repository.moc"
