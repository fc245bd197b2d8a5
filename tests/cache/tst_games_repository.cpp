/*
 * Checks when the games cache answers from its own table and when it asks the service, using a
 * devserver process and the opened cache database. Startup signs in and collects the seeded game
 * ids. Before each test the tables, the recorded requests and the planned faults are emptied, so
 * request and row counts begin at zero. A test then primes rows, reads through the repository and
 * counts what reached the server.
 */
#include "cache/games_repository.h"
#include "cache/repository_test_support.h"

#include <QTest>

using namespace RepositoryTestSupport;

class TestGamesRepository : public QObject {
    Q_OBJECT

    DevserverProcess m_server;
    AppDatabase *m_database = nullptr;
    TestClock m_clock;
    QStringList m_games;

    // Builds a new repository per call, so nothing kept in an earlier instance can explain a read
    // without requests. The temporary dies at the end of the full expression, so the await has to
    // stay in the same expression as the call.
    GamesRepository repository() { return GamesRepository(*m_database, GamesService(), m_clock.clock()); }

    void cacheGame(const QString &id, qint64 apiId, const Moment &stamp)
    {
        await(repository().createOrUpdateGame(
            GameCompanion::insert(id, QStringLiteral("Cached game"), QStringLiteral("cached"), apiId,
                                  QList<PlatformId>{PlatformId::pc}, QStringList(), QStringLiteral("cached"),
                                  std::optional<QString>(), stamp)));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(startSignedIn(m_server, "tst_games_repository"), qPrintable(m_server.errorText()));
        m_database = &openCache();
        for (const QJsonValue &game : seeded(m_server, QStringLiteral("games")))
            m_games << game.toObject().value(QStringLiteral("_id")).toString();
        // The batch test indexes ids 0 to 4, so a smaller seed has to stop the run here.
        QVERIFY(m_games.size() >= 5);
    }

    void init()
    {
        emptyEveryTable(*m_database);
        m_server.clearRequests();
        m_server.clearFaults();
    }

    void cachedGameIsAnsweredWhateverItsAge()
    {
        // The stamp lies 604800 seconds back, and the read still sends no request: age alone never
        // makes getGameById refetch.
        cacheGame(m_games.first(), 900001, m_clock.now().addSeconds(-7 * 86400));
        const GameData game = await(repository().getGameById(m_games.first()));
        QCOMPARE(game.name, QStringLiteral("Cached game"));
        QCOMPARE(m_server.requests().size(), 0);
    }

    void missingGameIsFetchedAndStored()
    {
        const GameData game = await(repository().getGameById(m_games.first()));
        QCOMPARE(game.id, m_games.first());
        QCOMPARE(requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/games/id/") + m_games.first())
                     .size(),
                 1);
        QCOMPARE(countRows(*m_database, QStringLiteral("game")), 1);
    }

    void unknownGameFailsAndWritesNothing()
    {
        QVERIFY(failureOf(repository().getGameById(QStringLiteral("0000000000000000deadbeef"))));
        QCOMPARE(countRows(*m_database, QStringLiteral("game")), 0);
    }

    void batchReadFetchesOnlyTheMissingGames()
    {
        const QStringList five = m_games.mid(0, 5);
        cacheGame(five.at(1), 900001, m_clock.now());
        cacheGame(five.at(3), 900002, m_clock.now());

        const QList<GameData> games = await(repository().getGamesByIds(five));

        const QJsonArray asked =
            requestsTo(m_server, QStringLiteral("POST"), QStringLiteral("/games/get-by-ids"));
        QCOMPARE(asked.size(), 1);
        // Positions 1 and 3 are cached, so the body must hold positions 0, 2 and 4, in the
        // caller's order.
        QCOMPARE(bodyOf(asked.first().toObject()).value(QStringLiteral("ids")).toArray(),
                 (QJsonArray{five.at(0), five.at(2), five.at(4)}));
        QCOMPARE(games.size(), 5);

        // Forgetting the first request lets the next count prove that the three fetched games were
        // stored.
        m_server.clearRequests();
        QCOMPARE(await(repository().getGamesByIds(five)).size(), 5);
        QCOMPARE(m_server.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestGamesRepository)
#include "tst_games_repository.moc"
