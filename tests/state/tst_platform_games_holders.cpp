/*
 * Drives two paging state holders, one for the games listed per platform and one for the matches
 * of a single game, against a test server and checks their state, their list models and the
 * requests they send. A test first adds matches on the server, then loads the bloc, waits for the
 * state to change and reads the result back. The server session lives for the whole run but is
 * reset before each test, so the expected counts start from the same seeded data. Time comes from
 * a manual clock where the throttle matters, and a test advances it by 200 ms before an ask that
 * should get through. Waiting runs the event loop, so answers arrive only after the call that
 * asked for them has returned.
 */
#include "core/manual_clock.h"
#include "peers/wait_until.h"
#include "state/debug_capture.h"
#include "state/escaped_errors.h"
#include "state/games/platform_games_bloc.h"
#include "state/matches/platform_game_matches_bloc.h"
#include "state/service_session.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// The id also appears as a plain 4 in the expected query strings, log lines and paths below, so
// they have to change together.
constexpr qint64 pc = 4;

// Finds the entry of one platform, or null when the platform is not listed. The pointer leads into
// the bloc's current list, so a test looks it up again after a state change instead of keeping the
// old one.
const PlatformGamesModel *modelOf(const PlatformGamesBloc &bloc, qint64 platform)
{
    for (const PlatformGamesModel &model : bloc.state().platformsGames) {
        if (model.platform == platform) {
            return &model;
        }
    }
    return nullptr;
}

} // namespace

class TestPlatformGamesHolders : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests; if the session does not start, Qt Test skips the rest and the
    // session's error text is printed.
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.errorText())); }

    // Qt Test calls this before each test function and before each data row, so the matches added
    // for one row do not raise the counts of the next.
    void init()
    {
        m_session.reset();
        m_ana = m_session.signIn(QStringLiteral("ana"));
        // The start time is not zero, which lets a test tell a lastUpdate taken from this clock
        // from the initial 0.
        m_clock = std::make_shared<ManualClock>(1'700'000'000'000);
    }

    // The seeded data lists two PC games; extra matches on other games list more.
    void firstPageDecidesWhetherMoreIsAsked_data()
    {
        QTest::addColumn<int>("extraGames");
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("endedAtOnce");
        QTest::addColumn<int>("afterFetch");

        // The two seeded games plus 2 extra make 4, few enough for the bloc to treat the first
        // page as the last one.
        QTest::newRow("four or fewer games end the platform") << 2 << 4 << true << 4;
        QTest::newRow("five games ask for page 1, which is empty") << 3 << 5 << false << 5;
        // 2 + 14 makes 16 games: the first page shows 9, and the 7 that remain are fewer than the
        // limit of 9, which ends the platform.
        QTest::newRow("a page of 7 is appended and ends the platform") << 14 << 9 << false << 16;
    }

    // Runs once per row above. The first half checks the state after the initial load, the second
    // what one further fetch does to it.
    void firstPageDecidesWhetherMoreIsAsked()
    {
        QFETCH(int, extraGames);
        QFETCH(int, listed);
        QFETCH(bool, endedAtOnce);
        QFETCH(int, afterFetch);

        // The matches have to exist before loadPlatforms, because the games of the first page come
        // with that load.
        addPcMatches(extraGames);
        PlatformGamesBloc bloc;
        bloc.setClock(m_clock);
        // The tester listens to the model from before the first load, so the rows of both the
        // first page and the fetched one are checked as they are announced.
        QAbstractItemModelTester tester(bloc.platformsGames(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        bloc.loadPlatforms();
        QVERIFY(waitUntil([&] { return !bloc.state().platformsGames.isEmpty(); }));

        QCOMPARE(bloc.state().platformsGames.size(), 3);
        // Loading the platforms leaves lastUpdate alone; a fetched page is what sets it, as
        // checked further down.
        QCOMPARE(bloc.state().lastUpdate, 0);
        const PlatformGamesModel *model = modelOf(bloc, pc);
        QVERIFY(model);
        QCOMPARE(model->games.size(), listed);
        // This is the page to ask for next, not the number of games loaded: the request below
        // carries it as skip=1.
        QCOMPARE(model->page, 1);
        QCOMPARE(model->status, PlatformGamesStatus::success);
        QCOMPARE(model->hasReachedMax, endedAtOnce);
        QCOMPARE(bloc.platformsGames()->rowCount(), 3);

        // Clearing the log and starting the spy only now keeps the initial load out of the counts
        // that follow.
        m_session.server().clearRequests();
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.fetchPlatformGames(pc);
        if (endedAtOnce) {
            // Gives queued work a turn before counting, so that a request or change merely posted
            // to the event loop would still be noticed.
            QCoreApplication::processEvents();
            QCOMPARE(changes.count(), 0);
            QCOMPARE(m_session.requestCount("GET", "/match/platform"), 0);
            return;
        }
        // wait() succeeds only on a signal that arrives while it is waiting, so this also relies
        // on the bloc not changing state inside the fetch call itself.
        QVERIFY(changes.wait(10000));
        model = modelOf(bloc, pc);
        QCOMPARE(model->games.size(), afterFetch);
        QVERIFY(model->hasReachedMax);
        QCOMPARE(model->status, PlatformGamesStatus::success);
        QCOMPARE(bloc.state().lastUpdate, m_clock->epochMilliseconds());
        const QJsonObject asked = m_session.server().lastRequest();
        // Here skip counts pages of 9, so the second page is skip=1. The game matches tested below
        // count records instead and ask with skip=20.
        QCOMPARE(asked.value("query").toString(), QStringLiteral("platform=4&skip=1&limit=9"));
        // The rows of the list model follow the order of the state's list, so the position in one
        // serves as the row in the other.
        const QModelIndex row = bloc.platformsGames()->index(bloc.state().platformsGames.indexOf(*model));
        QCOMPARE(row.data(PlatformGamesListModel::GamesRole).toList().size(), afterFetch);
        QCOMPARE(row.data(PlatformGamesListModel::IdRole).toLongLong(), pc);
    }

    void anUnlistedPlatformChangesNothing()
    {
        // Three extra games make five on PC, which leaves that platform open for more; nothing is
        // asked because 186 is not among the loaded platforms.
        const auto loaded = loadedPlatforms(3);
        PlatformGamesBloc &bloc = *loaded;
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        m_session.server().clearRequests();
        bloc.fetchPlatformGames(186);
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_session.requestCount("GET", "/match/platform"), 0);
    }

    void pagesWithinTheWindowAreAskedOnce()
    {
        addPcMatches(14);
        PlatformGamesBloc bloc;
        bloc.setClock(m_clock);
        bloc.loadPlatforms();
        QVERIFY(waitUntil([&] { return !bloc.state().platformsGames.isEmpty(); }));
        m_session.server().clearRequests();

        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.fetchPlatformGames(pc);
        // The clock moves only 50 ms, which stays inside the throttle's window, so the two
        // repeated asks must not add a second request.
        m_clock->advance(50);
        bloc.fetchPlatformGames(pc);
        bloc.fetchPlatformGames(pc);
        QVERIFY(changes.wait(10000));
        QCOMPARE(m_session.requestCount("GET", "/match/platform"), 1);
        // 9 games from the first page and 7 from the second. The page is appended once although it
        // was asked for three times.
        QCOMPARE(modelOf(bloc, pc)->games.size(), 16);
    }

    void aFailedPageMarksThePlatformAndIsRetried()
    {
        addPcMatches(14);
        PlatformGamesBloc bloc;
        bloc.setClock(m_clock);
        bloc.loadPlatforms();
        QVERIFY(waitUntil([&] { return !bloc.state().platformsGames.isEmpty(); }));
        // The fault is set after the platforms have loaded, so it hits only the page of games.
        m_session.failRequests("GET", "/match/platform");
        EscapedErrors escaped;

        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.fetchPlatformGames(pc);
        QVERIFY(changes.wait(10000));
        QCOMPARE(modelOf(bloc, pc)->status, PlatformGamesStatus::failure);
        // A failure keeps the 9 games already shown and leaves the page at 1, so the retry asks
        // for the same page again. Only the status and lastUpdate move.
        QCOMPARE(modelOf(bloc, pc)->games.size(), 9);
        QCOMPARE(modelOf(bloc, pc)->page, 1);
        QCOMPARE(bloc.state().lastUpdate, m_clock->epochMilliseconds());
        // The error ends in the platform's status and is not passed on, unlike a failed page of
        // game matches, which does escape.
        QVERIFY(escaped.lines().isEmpty());

        m_session.server().clearFaults();
        // Moves past the throttle's window; without it the retry could be taken for a repeat of
        // the failed ask.
        m_clock->advance(200);
        bloc.fetchPlatformGames(pc);
        QVERIFY(changes.wait(10000));
        QCOMPARE(modelOf(bloc, pc)->status, PlatformGamesStatus::success);
        QCOMPARE(modelOf(bloc, pc)->games.size(), 16);
    }

    // The failure is in the state, so the home can show its retry; the next
    // request for the list clears it.
    void aFailedPlatformListWritesALineAndMarksTheFailure()
    {
        m_session.failRequests("GET", "/match/player-games-platforms");
        EscapedErrors escaped;
        DebugCapture debug;
        PlatformGamesBloc bloc;
        bloc.loadPlatforms();
        // Waits for both the log line and the flag, so the test does not depend on which of them
        // comes first.
        QVERIFY(waitUntil([&] { return !debug.lines().isEmpty() && bloc.listFailed(); }));
        // Comparing the whole state shows that the flag is the only thing that differs from a
        // fresh one.
        QCOMPARE(bloc.state(), PlatformGamesState{}.withListFailed(true));
        QVERIFY(escaped.lines().isEmpty());

        m_session.server().clearFaults();
        bloc.loadPlatforms();
        QVERIFY(waitUntil([&] { return !bloc.state().platformsGames.isEmpty(); }));
        QVERIFY(!bloc.listFailed());
    }

    void restoreEmptiesAndDropsAPageAskedForBefore()
    {
        addPcMatches(14);
        PlatformGamesBloc bloc;
        bloc.setClock(m_clock);
        bloc.loadPlatforms();
        QVERIFY(waitUntil([&] { return !bloc.state().platformsGames.isEmpty(); }));
        m_session.server().clearRequests();

        DebugCapture debug;
        bloc.fetchPlatformGames(pc);
        // The page is still under way here, since the event loop has not run since the fetch.
        bloc.restore();
        // The log line proves that the late answer was handled. Checking the state without waiting
        // for it would pass before the answer had a chance to do harm.
        QVERIFY(waitUntil([&] { return !debug.linesStartingWith("Dropping").isEmpty(); }));
        QCOMPARE(debug.linesStartingWith("Dropping"),
                 QStringList{"Dropping games of platform 4 asked for before the platforms were replaced"});
        QCOMPARE(bloc.state(), PlatformGamesState{});
        QCOMPARE(bloc.platformsGames()->rowCount(), 0);
    }

    void fetchAllAsksForEveryPlatformThroughTheThrottle()
    {
        const auto loaded = loadedPlatforms(3);
        PlatformGamesBloc &bloc = *loaded;
        DebugCapture debug;
        // The clock stands still after this call, yet each of the three platforms gets its line,
        // in the order in which they are listed.
        bloc.fetchAll();
        QVERIFY(waitUntil([&] { return debug.linesStartingWith("loading games of ").size() == 3; }));
        QCOMPARE(debug.linesStartingWith("loading games of "),
                 (QStringList{"loading games of 4", "loading games of 187", "loading games of 7"}));
    }

    void gameMatchesPageUntilAShortPage()
    {
        // load() takes the server's own id of the game, while createMatch() takes a numeric one,
        // so the id is looked up by name.
        const QString gta = gameId(QStringLiteral("Grand Theft Auto V"));
        // With the seeded match, 22 matches of the game on PC: a full page of 20, then 2.
        addMatches(3498, 21);
        PlatformGameMatchesBloc bloc;
        bloc.setClock(m_clock);
        QAbstractItemModelTester tester(bloc.gameMatches(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.load(pc, gta);
        QVERIFY(changes.wait(10000));

        QCOMPARE(bloc.state().status, BlocStatus::success);
        QCOMPARE(bloc.state().gameMatches.size(), 20);
        // A full page of 20 cannot tell whether more follow, so the end stays open until a shorter
        // page arrives.
        QVERIFY(!bloc.hasReachedMax());
        QCOMPARE(bloc.gameMatches()->rowCount(), 20);
        QCOMPARE(bloc.gameMatches()->index(0).data(MatchListModel::IdRole).toString(),
                 bloc.state().gameMatches.first().id);
        QCOMPARE(m_session.server().lastRequest().value("query").toString(), QStringLiteral("skip=0"));

        m_clock->advance(200);
        bloc.load(pc, gta);
        QVERIFY(changes.wait(10000));
        QCOMPARE(bloc.state().gameMatches.size(), 22);
        QVERIFY(bloc.hasReachedMax());
        QCOMPARE(m_session.server().lastRequest().value("query").toString(), QStringLiteral("skip=20"));

        m_session.server().clearRequests();
        // With the throttle's window passed, the reached end is the only thing left to stop this
        // third load.
        m_clock->advance(200);
        bloc.load(pc, gta);
        QCoreApplication::processEvents();
        QCOMPARE(m_session.requestCount("GET", "/match/by-platform-and-game"), 0);
    }

    void aFailedGameMatchesPageEscapesAndKeepsTheList()
    {
        const QString gta = gameId(QStringLiteral("Grand Theft Auto V"));
        // The fault covers the full path with platform and game, so it applies to the request of
        // exactly this list.
        const QString path = QStringLiteral("/match/by-platform-and-game/4/") + gta;
        m_session.failRequests("GET", path);
        EscapedErrors escaped;
        PlatformGameMatchesBloc bloc;
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.load(pc, gta);
        QVERIFY(changes.wait(10000));
        QCOMPARE(bloc.status(), BlocStatus::failure);
        QVERIFY(bloc.state().gameMatches.isEmpty());
        // A failed page is not taken for the end of the list, so a later load may try again.
        QVERIFY(!bloc.hasReachedMax());
        // The error is waited for separately because it may be reported after the state has
        // already changed.
        QVERIFY(waitUntil([&] { return !escaped.lines().isEmpty(); }));
        QVERIFY(escaped.lines().first().startsWith(
            QStringLiteral("PlatformGameMatchesBloc LoadPlatformGameMatches")));
    }

    void restoreDropsAGameMatchesPageAskedForBefore()
    {
        const QString gta = gameId(QStringLiteral("Grand Theft Auto V"));
        PlatformGameMatchesBloc bloc;
        DebugCapture debug;
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.load(pc, gta);
        bloc.restore();
        // The page's answer arrives after the reset and stays out.
        QVERIFY(waitUntil([&] { return !debug.linesStartingWith("Dropping").isEmpty(); }));
        QCOMPARE(debug.linesStartingWith("Dropping"),
                 QStringList{"Dropping a page of game matches asked for before the list was reset"});
        // One change covers the load, the reset and the late answer together; a second one would
        // mean the dropped page had touched the state.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(bloc.state(), PlatformGameMatchesState{});
    }

    // The list is reset (its page closed) while the throttle holds an ask
    // back: the ask is dropped when its window closes, instead of loading the
    // first page into the reset list that the next game's page shows.
    void restoreDropsAGameMatchesPageTheThrottleHeldBack()
    {
        const QString gta = gameId(QStringLiteral("Grand Theft Auto V"));
        addMatches(3498, 21);
        PlatformGameMatchesBloc bloc;
        bloc.setClock(m_clock);
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.load(pc, gta);
        QVERIFY(changes.wait(10000));
        QCOMPARE(bloc.state().gameMatches.size(), 20);
        m_session.server().clearRequests();
        DebugCapture debug;
        // The clock has not moved since the first load, so this ask falls within the same window
        // and is held back rather than sent.
        bloc.load(pc, gta);
        bloc.restore();
        // Closes the window and lets the held ask come due. It then finds the list reset and is
        // dropped before any request goes out.
        m_clock->advance(200);
        QVERIFY(waitUntil([&] { return !debug.linesStartingWith("Dropping").isEmpty(); }));
        QCOMPARE(m_session.requestCount("GET", "/match/by-platform-and-game"), 0);
        QCOMPARE(bloc.state(), PlatformGameMatchesState{});
    }

    void unknownPlatformsAreRefused()
    {
        PlatformGameMatchesBloc bloc;
        DebugCapture debug;
        // The refusal happens inside the call: its line is compared right away, without running
        // the event loop.
        bloc.load(5, QStringLiteral("g"));
        QCOMPARE(debug.lines(), QStringList{"PlatformGameMatchesBloc.load: unknown platform 5"});
    }

private:
    // Returns a bloc whose platforms have arrived. It is handed over by pointer because a QObject
    // can be neither copied nor moved.
    std::unique_ptr<PlatformGamesBloc> loadedPlatforms(int extraGames)
    {
        addPcMatches(extraGames);
        auto bloc = std::make_unique<PlatformGamesBloc>();
        bloc->setClock(m_clock);
        bloc->loadPlatforms();
        // QVERIFY returns without a value when it fails, which this function cannot do, so it sits
        // in a lambda of its own. A timeout is recorded as a failure, but the bloc is still
        // returned.
        [&] { QVERIFY(waitUntil([&] { return !bloc->state().platformsGames.isEmpty(); })); }();
        return bloc;
    }

    // Fetches at most 40 games of platform 4, which bounds how many addPcMatches can add.
    QJsonArray pcGames()
    {
        return m_session.server()
            .call("GET", QStringLiteral("/api/games?key=test&platforms=4&page_size=40"))
            .toObject()
            .value("results")
            .toArray();
    }

    // Searches the server's stored games and gives an empty string when no name matches.
    QString gameId(const QString &name)
    {
        for (const QJsonValue &game : m_session.server().data().value("games").toArray()) {
            if (game.toObject().value("name").toString() == name) {
                return game.toObject().value("_id").toString();
            }
        }
        return {};
    }

    // New matches on PC, one each on games that have none there yet.
    void addPcMatches(int games)
    {
        // The seeded matches already list these two games. Another match on either would add no
        // game, and the counts of 2 plus the extra games would no longer hold.
        const QStringList taken{QStringLiteral("Grand Theft Auto V"), QStringLiteral("Portal 2")};
        int added = 0;
        for (const QJsonValue &game : pcGames()) {
            if (added == games) {
                break;
            }
            if (taken.contains(game.toObject().value("name").toString())) {
                continue;
            }
            createMatch(game.toObject().value("id").toInt());
            ++added;
        }
        // Fails when the server offers too few free games, so a shortage shows up here and not as
        // an odd page size later.
        QCOMPARE(added, games);
    }

    void addMatches(int rawgId, int count)
    {
        for (int i = 0; i < count; ++i) {
            createMatch(rawgId);
        }
    }

    void createMatch(int rawgId)
    {
        const QJsonObject body{
            {"title", "Extra"},         {"description", ""},  {"date", "2030-01-01T10:00:00.000Z"},
            {"inviteds", QJsonArray{}}, {"game", rawgId},     {"platform", pc},
            {"duration", 30},           {"lanEnabled", false}};
        // The match is posted with the signed-in user's token, so init() has to have run before.
        const QJsonObject reply =
            m_session.server().call("POST", "/match/create", body, m_session.token()).toObject();
        // Prints the whole reply when no match was created, since that is where the server's
        // reason would be.
        QVERIFY2(reply.contains("_id"), qPrintable(QJsonDocument(reply).toJson()));
    }

    ServiceSession m_session;
    QJsonObject m_ana;
    // Shared with the blocs, so advancing it here moves their time too.
    std::shared_ptr<ManualClock> m_clock;
};

QTEST_GUILESS_MAIN(TestPlatformGamesHolders)
#include "tst_platform_games_holders.moc"
