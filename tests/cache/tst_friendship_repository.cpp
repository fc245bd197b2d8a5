/*
 * Checks how FriendshipRepository pages, fetches, stores and reuses friendships, against a
 * development server with seeded accounts. A typical test reads once to fill the cache, then
 * changes the row's age or the server's behaviour and reads again. The outcome is judged by the
 * returned row, its stamp and the requests the server logged. Each read uses a new repository, so
 * the database, the clock and the stored session are what carries over from one to the next.
 */
#include "cache/friendship_repository.h"
#include "cache/repository_test_support.h"

#include <QTest>

#include <algorithm>

using namespace RepositoryTestSupport;

class TestFriendshipRepository : public QObject {
    Q_OBJECT

    DevserverProcess m_server;
    AppDatabase *m_database = nullptr;
    TestClock m_clock;
    QString m_ana;
    QString m_bruno;
    QString m_anaBruno;

    // Nothing kept inside a repository object can help a later read, so freshness has to come from
    // the stored row. In await(repository().…) the temporary lives until the end of the full
    // expression, that is, until the wait is over.
    FriendshipRepository repository()
    {
        return FriendshipRepository(*m_database, FriendshipService(), m_clock.clock());
    }

    // Accepts the two users in either order, since a friendship may name either of them first.
    // Gives an empty string when no seeded friendship has both.
    QString friendshipOf(const QString &a, const QString &b)
    {
        for (const QJsonValue &entry : seeded(m_server, QStringLiteral("friendships"))) {
            const QJsonObject f = entry.toObject();
            const QStringList users{f.value(QStringLiteral("user1")).toString(),
                                    f.value(QStringLiteral("user2")).toString()};
            if (users.contains(a) && users.contains(b))
                return f.value(QStringLiteral("_id")).toString();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(startSignedIn(m_server, "tst_friendship_repository"), qPrintable(m_server.errorText()));
        m_database = &openCache();
        m_ana = seededUserId(m_server, QStringLiteral("ana"));
        m_bruno = seededUserId(m_server, QStringLiteral("bruno"));
        m_anaBruno = friendshipOf(m_ana, m_bruno);
    }

    void init()
    {
        emptyEveryTable(*m_database);
        // One test signs in as bruno, so ana's session is put back before each test; which user a
        // friendship row names depends on it.
        storeSessionOf(m_server, QStringLiteral("ana"), QStringLiteral("ana-demo-pass"));
        m_server.clearRequests();
        m_server.clearFaults();
    }

    // Friendships made in the same second keep one order (by id), so pages
    // neither repeat nor skip rows.
    void friendListPagesTheWholeCacheByCreationThenId()
    {
        // A day back is still newer than the seeded friendships, so these rows come first, and
        // their equal creation time leaves the order to the id.
        const Moment sameSecond = m_clock.now().addSeconds(-86400);
        QStringList expected;
        for (int i = 0; i < 23; ++i) {
            // Padding to two digits makes text order equal number order. Unpadded, "f9" would sort
            // above "f22" and the expected list would be wrong.
            const QString id = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            await(repository().createOrUpdateFriendship(FriendshipCompanion::insert(
                id, QStringLiteral("someone"), FriendshipStatus::alive, sameSecond)));
            expected << id;
        }
        // Highest id first: f22 down to f00.
        std::sort(expected.begin(), expected.end(), std::greater<>());

        // A page has 20 rows. Page 1 holds f22 to f03; page 2 holds f02, f01, f00 and the two
        // seeded friendships, which makes 5. Page 0 gives the same rows as page 1. Each of the
        // three reads asks the server once, whatever its second argument.
        const QList<FriendshipData> first = await(repository().getAllFriendships(1, false));
        const QList<FriendshipData> second = await(repository().getAllFriendships(2, true));
        const QList<FriendshipData> zeroth = await(repository().getAllFriendships(0, false));

        QCOMPARE(requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/friendship/all")).size(), 3);
        QCOMPARE(first.size(), 20);
        QCOMPARE(second.size(), 5);
        QStringList listed;
        for (const FriendshipData &row : first + second)
            listed << row.id;
        // Ana's two seeded friendships are older than the 23 rows above.
        QCOMPARE(listed.mid(0, 23), expected);
        // 20 and 5 rows with 25 different ids: no row appears on both pages.
        QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()).size(), 25);
        QCOMPARE(zeroth.size(), first.size());
        for (qsizetype i = 0; i < first.size(); ++i)
            QCOMPARE(zeroth.at(i).id, first.at(i).id);
    }

    void storedWithTheOtherUser_data()
    {
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<QString>("expectedOther");
        QTest::newRow("signed-in user is user1") << QStringLiteral("ana") << QStringLiteral("bruno");
        QTest::newRow("signed-in user is user2") << QStringLiteral("bruno") << QStringLiteral("ana");
    }

    // The same friendship is read from both ends. The stored row has a single user field, and it
    // must name the other person: bruno for ana's session, ana for bruno's.
    void storedWithTheOtherUser()
    {
        QFETCH(QString, signedIn);
        QFETCH(QString, expectedOther);
        storeSessionOf(m_server, signedIn, signedIn + QStringLiteral("-demo-pass"));
        const QList<FriendshipData> rows = await(repository().getFriendshipsByIds(QStringList{m_anaBruno}));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().user, seededUserId(m_server, expectedOther));
    }

    // The limit is one hour and belongs to the stale side: at 3599 seconds the row is still used,
    // at 3600 it is fetched again. An age of -60 puts the clock before the stamp, and such a row
    // counts as fresh.
    void singleFriendshipFollowsFreshness_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("fetches");
        QTest::newRow("59:59") << qint64(3599) << false;
        QTest::newRow("60:00") << qint64(3600) << true;
        QTest::newRow("stamp in the future") << qint64(-60) << false;
    }

    void singleFriendshipFollowsFreshness()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, fetches);
        const Moment stamp = m_clock.now();
        // The table is empty, so this read fetches the row and stamps it with the current test
        // time. Its request is then cleared so that just the second read is counted.
        await(repository().getFriendshipById(m_anaBruno));
        m_server.clearRequests();
        // The clock moves and the stored stamp stays, so the row ages without any waiting.
        m_clock.set(stamp.addSeconds(ageSeconds));

        const FriendshipData row = await(repository().getFriendshipById(m_anaBruno));

        QCOMPARE(requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/friendship/get")).size(),
                 fetches ? 1 : 0);
        // A fetch at age 3600 moves the stamp to an hour later; without one it stays as it was.
        // Whole seconds are compared because the cache keeps no finer part.
        QCOMPARE(row.lastUpdated.secondsSinceEpoch(), (fetches ? m_clock.now() : stamp).secondsSinceEpoch());
        // The clock is shared by all tests, so it is put back for the next one.
        m_clock.set(stamp);
    }

    // Five outcomes for each of the two ways to read, ten rows in all. Both ways must follow the
    // same rule even though they ask different paths.
    void aStaleFriendshipStandsInOnlyWhileTheServiceCannotBeReached_data()
    {
        QTest::addColumn<bool>("byUser");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        for (const bool byUser : {false, true}) {
            const char *read = byUser ? "with the user" : "by id";
            QTest::addRow("%s, the port is closed", read) << byUser << 0 << true;
            QTest::addRow("%s, a gateway answers 503", read) << byUser << 503 << true;
            QTest::addRow("%s, the service answers 404", read) << byUser << 404 << false;
            QTest::addRow("%s, the service answers 403", read) << byUser << 403 << false;
            QTest::addRow("%s, the service answers 401", read) << byUser << 401 << false;
        }
    }

    // The friendship cached yesterday is what the cache knows; only the
    // service's own answer about it replaces it with a failure.
    void aStaleFriendshipStandsInOnlyWhileTheServiceCannotBeReached()
    {
        QFETCH(bool, byUser);
        QFETCH(int, status);
        QFETCH(bool, kept);
        // Fills the cache by id in both variants, so the read by user has to find a row that
        // another read stored.
        await(repository().getFriendshipById(m_anaBruno));
        const Moment yesterday = m_clock.now().addSeconds(-86400);
        setStamp(*m_database, QStringLiteral("friendship"), m_anaBruno, yesterday);
        // Both are declared outside the block so that they outlast the planned fault, which ends
        // with it. A null failure means that the read gave a row.
        std::optional<FriendshipData> row;
        std::exception_ptr failure;
        {
            const auto fault = planRefreshFault(
                m_server, byUser ? QStringLiteral("/friendship/with") : QStringLiteral("/friendship/get"),
                status);
            try {
                row = await(byUser ? repository().getFriendshipByUserId(m_bruno)
                                   : repository().getFriendshipById(m_anaBruno));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // A mismatch leaves the test here, so below this line a kept row is known to be filled
        // before it is dereferenced.
        QCOMPARE(!failure, kept);
        if (kept) {
            QCOMPARE(row->id, m_anaBruno);
            QCOMPARE(row->user, m_bruno);
            // A row that stands in keeps yesterday's stamp. Stamping it anew would make it count
            // as fresh for an hour, and the next read would not ask the service.
            QCOMPARE(row->lastUpdated.secondsSinceEpoch(), yesterday.secondsSinceEpoch());
        }
    }

    // The counterpart to the stale row: with an empty table nothing can stand in, so both reads
    // fail, and the failed attempts must not leave a row behind.
    void aFriendshipWithoutARowFailsWhileTheServiceCannotBeReached()
    {
        const UnreachableService away(m_server);
        QVERIFY(failureOf(repository().getFriendshipByUserId(m_bruno)));
        QVERIFY(failureOf(repository().getFriendshipById(m_anaBruno)));
        QCOMPARE(countRows(*m_database, QStringLiteral("friendship")), 0);
    }

    void friendshipWithAUserIsFetchedWhenNotCached()
    {
        const FriendshipData row = await(repository().getFriendshipByUserId(m_bruno));
        QCOMPARE(row.id, m_anaBruno);
        const QJsonArray asked =
            requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/friendship/with"));
        QCOMPARE(asked.size(), 1);
        // The friendship is asked for by the other user's id, while the row that comes back
        // carries the friendship's own id.
        QCOMPARE(queryValue(asked.first().toObject(), QStringLiteral("user")), m_bruno);
    }

    // Even an empty list of ids is sent: one POST goes out and the result is empty, with no
    // shortcut on the client side.
    void batchReadAlwaysAsks()
    {
        const QList<FriendshipData> rows = await(repository().getFriendshipsByIds(QStringList()));
        QVERIFY(rows.isEmpty());
        const QJsonArray asked =
            requestsTo(m_server, QStringLiteral("POST"), QStringLiteral("/friendship/friendships-by-ids"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(bodyOf(asked.first().toObject()).value(QStringLiteral("ids")).toArray(), QJsonArray());
    }
};

QTEST_GUILESS_MAIN(TestFriendshipRepository)
#include "tst_friendship_repository.moc"
