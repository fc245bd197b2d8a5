/*
 * Exercises the match cache from single reads and joins to live lists and catch-up, against a
 * devserver process and one shared database. The tests write rows locally or let the repository
 * fetch them, then look at row counts, recorded requests and what the live lists deliver. Clock,
 * database and repository live for the whole run, so the per-test setup empties the tables and
 * restores the stored user id, and a test that moves the clock puts it back itself. Live lists
 * deliver asynchronously, so their contents are checked only after a wait.
 */
#include "cache/match_repository.h"
#include "cache/records/match_converter.h"
#include "cache/repository_test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace RepositoryTestSupport;

class TestMatchRepository : public QObject {
    Q_OBJECT

    DevserverProcess m_server;
    // Points at the database that openCache returns by reference; this class never deletes it. It
    // stays null until initTestCase has run.
    AppDatabase *m_database = nullptr;
    TestClock m_clock;
    QString m_ana;
    QString m_anaMatch;
    std::unique_ptr<MatchRepository> m_repository;

    // The one date fills both the match date and the last argument, so a test that shifts it moves
    // both. The title is derived from the id, which lets a test tell a row written here from one
    // fetched from the server.
    MatchCompanion localMatch(const QString &id, const QString &owner, const QString &game,
                              QStringList joined, const Moment &date)
    {
        return MatchCompanion::insert(id, game, QStringLiteral("Title ") + id, PlatformId::pc, date, owner,
                                      QStringLiteral("description"), 60, false, MatchStatus::waiting, joined,
                                      QStringList(), QStringList(), date);
    }

    static MatchesFilter filterOf(MatchesFilterType type)
    {
        MatchesFilter filter;
        filter.type = type;
        filter.limit = 10;
        return filter;
    }

    // Writes straight to the table instead of going through GamesRepository. Tests need this row
    // because a live list leaves out a match whose game is not cached.
    void cacheGame(const QString &id, qint64 apiId)
    {
        await(m_database->upsert(
            m_database->game(), GameCompanion::insert(id, QStringLiteral("Game ") + id, id, apiId,
                                                      QList<PlatformId>{PlatformId::pc}, QStringList(), id)));
    }

private slots:
    void initTestCase()
    {
        // A skip raised in initTestCase skips the whole test class, so the tests do not run
        // against a missing bus.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(startSignedIn(m_server, "tst_match_repository"), qPrintable(m_server.errorText()));
        m_database = &openCache();
        m_ana = seededUserId(m_server, QStringLiteral("ana"));
        // Takes whichever match is seeded first; nothing here checks who owns it.
        m_anaMatch = seeded(m_server, QStringLiteral("matches"))
                         .first()
                         .toObject()
                         .value(QStringLiteral("_id"))
                         .toString();
        m_repository = std::make_unique<MatchRepository>(*m_database, m_clock.clock());
    }

    void init()
    {
        emptyEveryTable(*m_database);
        // Some tests store another user id or remove it, and the store is not part of the emptied
        // tables. Without this write, later lists would be filtered for the wrong user or fail.
        await(SecureStore().write(QStringLiteral("userId"), m_ana));
        m_server.clearRequests();
        m_server.clearFaults();
    }

    void singleMatchIsFreshFor30WholeMinutes_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("fetches");
        // Age is counted in whole minutes and must exceed 30. At 1859 seconds it is still 30
        // minutes, so the cached row is used; at 1860 it becomes 31 and the match is fetched
        // again. A negative age, from a stamp ahead of the clock, counts as fresh.
        QTest::newRow("30:59") << qint64(30 * 60 + 59) << false;
        QTest::newRow("31:00") << qint64(31 * 60) << true;
        QTest::newRow("stamp in the future") << qint64(-300) << false;
    }

    void singleMatchIsFreshFor30WholeMinutes()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, fetches);
        const Moment start = m_clock.now();
        // The table is empty, so this read fetches the match and stamps it with the test clock. It
        // also stores one user and one game, which the row counts below confirm.
        const MatchData first = await(m_repository->getMatchById(m_anaMatch));
        QCOMPARE(first.lastUpdated.secondsSinceEpoch(), start.secondsSinceEpoch());
        QCOMPARE(countRows(*m_database, QStringLiteral("user")), 1);
        QCOMPARE(countRows(*m_database, QStringLiteral("game")), 1);
        // Drops the requests of the first read, so that only the second one is counted.
        m_server.clearRequests();

        m_clock.set(start.addSeconds(ageSeconds));
        const MatchData again = await(m_repository->getMatchById(m_anaMatch));
        // The clock is put back before the comparisons because a failing QCOMPARE returns at once
        // and would leave it shifted for the next data row.
        m_clock.set(start);

        QCOMPARE(
            requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/match/info/") + m_anaMatch).size(),
            fetches ? 1 : 0);
        // A refetch renews the stamp and a cached answer keeps it: with 31:00 the expected value
        // is start plus 1860 seconds, with 30:59 it is start itself.
        QCOMPARE(again.lastUpdated.secondsSinceEpoch(),
                 start.addSeconds(fetches ? ageSeconds : 0).secondsSinceEpoch());
    }

    // Invitations and ready calls read their match one event each: a burst of
    // them must not run a network thread per read.
    void aBurstOfSingleMatchReadsSharesOneNetworkThread()
    {
        constexpr int reads = 100;
        // QCoro::connect drops the callback once its context is destroyed. If the wait below times
        // out and the function returns, no late answer can write to the counter on the dead stack
        // frame.
        QObject context;
        // Created before the first read, so that threads started by the burst count as extra.
        const ThreadPeak threads;
        int answered = 0;
        // The reads are started without awaiting them, so they overlap; awaiting inside the loop
        // would run them one after another and hide a thread per read.
        for (int read = 0; read < reads; ++read)
            QCoro::connect(m_repository->getMatchById(m_anaMatch), &context,
                           [&answered](const MatchData &) { ++answered; });
        QVERIFY(waitUntil([&] { return answered == reads; }));
        QCOMPARE(countRows(*m_database, QStringLiteral("match")), 1);
        // Allows a few helper threads, yet stays far below the 100 that one thread per read would
        // give.
        QVERIFY2(threads.extra() <= 4,
                 qPrintable(QStringLiteral("%1 threads more while the reads ran").arg(threads.extra())));
    }

    void joiningAddsTheUserOnce()
    {
        // The match has to be cached first, since joinUser fails for a match it cannot find in the
        // table.
        await(m_repository->getMatchById(m_anaMatch));
        const QString diego = seededUserId(m_server, QStringLiteral("diego"));
        // The result is the number of rows changed: 1 when the id is added, 0 when it was already
        // in the list.
        QCOMPARE(await(m_repository->joinUser(m_anaMatch, diego)), 1);
        QCOMPARE(await(m_repository->joinUser(m_anaMatch, diego)), 0);
        const MatchData row = await(m_repository->getMatchById(m_anaMatch));
        QCOMPARE(row.joined.count(diego), 1);
    }

    void joiningAMatchThatIsNotCachedFails()
    {
        QVERIFY(failureOf(m_repository->joinUser(QStringLiteral("missing"), m_ana)));
        // The failure comes from the cache alone; joinUser does not try to fetch the missing
        // match.
        QCOMPARE(m_server.requests().size(), 0);
    }

    void statusAndDeletionOfAMissingMatchChangeNothing()
    {
        // Unlike joinUser, these two treat a missing match as nothing to do and report 0 changed
        // rows.
        QCOMPARE(await(m_repository->updateMatchStatus(QStringLiteral("missing"), MatchStatus::running)), 0);
        QCOMPARE(await(m_repository->deleteMatch(QStringLiteral("missing"))), 0);
    }

    // The joined list is matched element by element: no pattern characters,
    // substrings or case folding let another user's id through.
    void joinedListMatchesTheWholeId_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QStringList>("joined");
        QTest::addColumn<bool>("listed");
        QTest::newRow("the id itself")
            << QStringLiteral("u_1") << QStringList{QStringLiteral("x"), QStringLiteral("u_1")} << true;
        // In an SQL LIKE pattern the underscore stands for any one character, so u_1 would also
        // match uX1.
        QTest::newRow("underscore as a wildcard")
            << QStringLiteral("u_1") << QStringList{QStringLiteral("uX1")} << false;
        QTest::newRow("substring") << QStringLiteral("u_1") << QStringList{QStringLiteral("au_1b")} << false;
        QTest::newRow("percent as a wildcard")
            << QStringLiteral("%") << QStringList{QStringLiteral("abc")} << false;
        QTest::newRow("percent itself") << QStringLiteral("%") << QStringList{QStringLiteral("%")} << true;
        QTest::newRow("other case") << QStringLiteral("ab") << QStringList{QStringLiteral("AB")} << false;
        // JSON text puts a backslash before the quote, so a plain text search for the id would
        // miss this entry. The elements have to be decoded before they are compared.
        QTest::newRow("quote in the id")
            << QStringLiteral("a\"b") << QStringList{QStringLiteral("a\"b")} << true;
    }

    void joinedListMatchesTheWholeId()
    {
        QFETCH(QString, userId);
        QFETCH(QStringList, joined);
        QFETCH(bool, listed);
        // watchMatchesWithGame takes no user, only a filter; the id comes from the store, so it
        // must be written before the list is created.
        await(SecureStore().write(QStringLiteral("userId"), userId));
        cacheGame(QStringLiteral("g1"), 1);
        await(m_repository->createOrUpdateMatch(localMatch(QStringLiteral("m1"), QStringLiteral("owner"),
                                                           QStringLiteral("g1"), joined, m_clock.now())));

        std::unique_ptr<LiveList<MatchWithGame>> list(
            m_repository->watchMatchesWithGame(filterOf(MatchesFilterType::joined)));
        // A list that has delivered nothing yet could look like an empty result, so the rows
        // expecting 0 items would prove nothing without this wait.
        QVERIFY(waitForDelivery(list.get(), 1));
        QCOMPARE(list->items().size(), listed ? 1 : 0);
    }

    void textThatIsNotAListHoldsNobody()
    {
        cacheGame(QStringLiteral("g1"), 1);
        await(m_repository->createOrUpdateMatch(localMatch(QStringLiteral("m1"), QStringLiteral("owner"),
                                                           QStringLiteral("g1"), {}, m_clock.now())));
        // Raw SQL is needed because the companion accepts only a string list. The text contains
        // the user's id, so a substring search would list the match; text that cannot be read as a
        // list must count as empty and not make the query fail.
        await(m_database->connection()->write(
            SqlStatement{QStringLiteral("UPDATE \"match\" SET \"joined\" = ?"),
                         {QStringLiteral("not json ") + m_ana}},
            {}));
        std::unique_ptr<LiveList<MatchWithGame>> list(
            m_repository->watchMatchesWithGame(filterOf(MatchesFilterType::joined)));
        QVERIFY(waitForDelivery(list.get(), 1));
        QCOMPARE(list->items().size(), 0);
    }

    void filtersSelectOwnedAndJoinedMatches_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("expected");
        // Lists run from the latest date to the earliest: joined is at +300 seconds, both at +200
        // and owned at +100. The foreign match is neither owned nor joined by the user, so it is
        // missing even under the filter for all.
        QTest::newRow("all") << int(MatchesFilterType::all)
                             << QStringList{QStringLiteral("joined"), QStringLiteral("both"),
                                            QStringLiteral("owned")};
        QTest::newRow("created") << int(MatchesFilterType::created)
                                 << QStringList{QStringLiteral("both"), QStringLiteral("owned")};
        // The joined filter does not exclude the user's own matches: both stays in, because its
        // owner is also in its joined list.
        QTest::newRow("joined") << int(MatchesFilterType::joined)
                                << QStringList{QStringLiteral("joined"), QStringLiteral("both")};
    }

    void filtersSelectOwnedAndJoinedMatches()
    {
        QFETCH(int, type);
        QFETCH(QStringList, expected);
        cacheGame(QStringLiteral("g1"), 1);
        const Moment now = m_clock.now();
        await(m_repository->createOrUpdateMatch(
            localMatch(QStringLiteral("owned"), m_ana, QStringLiteral("g1"), {}, now.addSeconds(100))));
        await(m_repository->createOrUpdateMatch(localMatch(
            QStringLiteral("both"), m_ana, QStringLiteral("g1"), QStringList{m_ana}, now.addSeconds(200))));
        await(m_repository->createOrUpdateMatch(localMatch(QStringLiteral("joined"), QStringLiteral("other"),
                                                           QStringLiteral("g1"), QStringList{m_ana},
                                                           now.addSeconds(300))));
        await(m_repository->createOrUpdateMatch(
            localMatch(QStringLiteral("foreign"), QStringLiteral("other"), QStringLiteral("g1"), {}, now)));

        std::unique_ptr<LiveList<MatchWithGame>> list(
            m_repository->watchMatchesWithGame(filterOf(static_cast<MatchesFilterType>(type))));
        QVERIFY(waitForDelivery(list.get(), 1));
        QStringList listed;
        for (const MatchWithGame &pair : list->items())
            listed << pair.match.id;
        QCOMPARE(listed, expected);
    }

    void liveListFollowsWritesOfOtherRepositories()
    {
        std::unique_ptr<LiveList<MatchWithGame>> list(
            m_repository->watchMatchesWithGame(filterOf(MatchesFilterType::all)));
        QVERIFY(waitForDelivery(list.get(), 1));
        QCOMPARE(list->items().size(), 0);

        // A second repository on the same database shares no object state with the one that made
        // the list, so the delivery has to be triggered by the database write.
        MatchRepository other(*m_database, m_clock.clock());
        await(other.createOrUpdateMatch(
            localMatch(QStringLiteral("m1"), m_ana, QStringLiteral("g1"), {}, m_clock.now())));
        // The list is queried again, but g1 has no game row yet, so the match stays out and the
        // second delivery is empty too.
        QVERIFY(waitForDelivery(list.get(), 2));
        QCOMPARE(list->items().size(), 0);

        GamesRepository games(*m_database, GamesService(), m_clock.clock());
        await(games.createOrUpdateGame(GameCompanion::insert(QStringLiteral("g1"), QStringLiteral("Game"),
                                                             QStringLiteral("game"), 7, QList<PlatformId>(),
                                                             QStringList(), QStringLiteral("d"))));
        // Waits for the content and not for a delivery number, since the test does not fix how
        // many deliveries the game write causes.
        QVERIFY(waitUntil([&] { return list->items().size() == 1; }));
        QCOMPARE(list->items().first().game.name, QStringLiteral("Game"));
    }

    void watchingWithoutAUserIdFails()
    {
        await(SecureStore().remove(QStringLiteral("userId")));
        std::unique_ptr<LiveList<MatchWithGame>> list(
            m_repository->watchMatchesWithGame(filterOf(MatchesFilterType::all)));
        // Creating the list does not throw; the error arrives later through the failed signal. The
        // spy therefore has to be attached before control returns to the event loop.
        QSignalSpy failed(list.get(), &LiveListBase::failed);
        // QSignalSpy::wait waits for a further emission, so a signal that has already been
        // recorded must be checked first or the wait would run into its timeout.
        QVERIFY(!failed.isEmpty() || failed.wait(5000));
        QCOMPARE(failed.first().first().toString(), QStringLiteral("No user Id"));
    }

    void selectedMatchIsFetchedThenFollowed()
    {
        // The cache is empty, so the first delivery needs a fetch. Unlike getMatchById, this path
        // stores no user row, as the count below shows.
        std::unique_ptr<LiveList<MatchWithGame>> selected(m_repository->watchMatchWithGameById(m_anaMatch));
        QVERIFY(waitForDelivery(selected.get(), 1));
        QCOMPARE(selected->items().first().match.id, m_anaMatch);
        QCOMPARE(countRows(*m_database, QStringLiteral("user")), 0);

        // Attached before the deletion, because the failure may be emitted while the delete is
        // still being awaited.
        QSignalSpy failed(selected.get(), &LiveListBase::failed);
        QCOMPARE(await(m_repository->deleteMatch(m_anaMatch)), 1);
        QVERIFY(!failed.isEmpty() || failed.wait(5000));
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("Bad state: Expected exactly one element, but got 0"));

        // The failure neither ends the watch nor clears the list: items still holds the last
        // match, whose game id is reused here. Writing the match again brings the second delivery,
        // so the failure in between did not count as one.
        await(m_repository->createOrUpdateMatch(
            localMatch(m_anaMatch, m_ana, selected->items().first().game.id, {}, m_clock.now())));
        QVERIFY(waitForDelivery(selected.get(), 2));
        QCOMPARE(selected->items().first().match.title, QStringLiteral("Title ") + m_anaMatch);
    }

    void catchUpStoresChangedMatchesWithTheirOwnersAndGames()
    {
        // Starting from second 0 asks for the full history, and the query must carry that moment
        // as UTC text with milliseconds.
        await(m_repository->syncFromDate(Moment::fromSecondsSinceEpoch(0, true)));
        const QJsonArray asked =
            requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/match/sync-from"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(queryValue(asked.first().toObject(), QStringLiteral("date")),
                 QStringLiteral("1970-01-01T00:00:00.000Z"));
        QVERIFY(countRows(*m_database, QStringLiteral("match")) > 1);

        const QJsonArray owners =
            requestsTo(m_server, QStringLiteral("POST"), QStringLiteral("/user/info/multiple"));
        // Owners are collected into a single request, whatever the number of matches, and the
        // games below likewise.
        QCOMPARE(owners.size(), 1);
        const QJsonArray ownerIds = bodyOf(owners.first().toObject()).value(QStringLiteral("ids")).toArray();
        QStringList listedOwners;
        for (const QJsonValue &id : ownerIds)
            listedOwners << id.toString();
        // removeDuplicates returns how many entries it removed, so 0 means an owner of several
        // matches was asked for once.
        QCOMPARE(listedOwners.removeDuplicates(), 0);
        QCOMPARE(requestsTo(m_server, QStringLiteral("POST"), QStringLiteral("/games/get-by-ids")).size(), 1);
    }

    void aMatchWithoutTournamentClearsAnEarlierOne()
    {
        cacheGame(QStringLiteral("g1"), 1);
        MatchCompanion withTournament =
            localMatch(QStringLiteral("m1"), m_ana, QStringLiteral("g1"), {}, m_clock.now());
        // Gives the stored row a value that the later write must erase. The service JSON below has
        // no tournament key, and an update that skipped absent fields would leave cup in place.
        withTournament.tournament = std::optional<QString>(QStringLiteral("cup"));
        await(m_repository->createOrUpdateMatch(withTournament));
        const Match fromService = Match::fromJson(
            QJsonObject{{QStringLiteral("_id"), QStringLiteral("m1")},
                        {QStringLiteral("game"), QStringLiteral("g1")},
                        {QStringLiteral("platform"), 4},
                        {QStringLiteral("date"), QStringLiteral("2030-01-01T10:00:00.000Z")},
                        {QStringLiteral("user"), m_ana},
                        {QStringLiteral("inviteds"), QJsonArray()},
                        {QStringLiteral("title"), QStringLiteral("t")},
                        {QStringLiteral("description"), QStringLiteral("d")},
                        {QStringLiteral("duration"), 30},
                        {QStringLiteral("joined"), QJsonArray()},
                        {QStringLiteral("private"), false},
                        {QStringLiteral("status"), 1},
                        {QStringLiteral("createdAt"), QStringLiteral("2029-01-01T10:00:00.000Z")},
                        {QStringLiteral("lanEnabled"), true},
                        {QStringLiteral("blockedUsers"), QJsonArray()}});
        // The id is m1 again, so this overwrites the row above. The status moving from waiting to
        // running, together with lanEnabled, confirms that the second write reached the row.
        await(m_repository->createOrUpdateMatch(matchToCompanion(fromService)));
        const MatchWithGame stored = await(m_repository->getMatchWithGame(QStringLiteral("m1")));
        QVERIFY(!stored.match.tournament.has_value());
        QCOMPARE(stored.match.status, MatchStatus::running);
        QVERIFY(stored.match.lanEnabled);
    }
};

QTEST_GUILESS_MAIN(TestMatchRepository)
#include "tst_match_repository.moc"
