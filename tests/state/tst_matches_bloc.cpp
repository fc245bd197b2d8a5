/*
 * Runs MatchesBloc against a test server and the shared cache to check how tabs of matches appear,
 * load, page, age, reset and follow changes. Before each test the session is reset, ana is signed
 * in, the cache is emptied and the request record is cleared, so request counts start at zero. The
 * bloc finishes its work through the event loop, so tests wait for a condition and then judge the
 * published states and the requests the server recorded. Where throttling or age matters, the bloc
 * is given a manual clock that moves only when the test advances it.
 */
#include "cache/repository_manager.h"
#include "core/manual_clock.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "state/debug_capture.h"
#include "state/escaped_errors.h"
#include "state/matches/matches_bloc.h"
#include "state/service_session.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// In milliseconds, the unit the clock is advanced by. The 64-bit type also makes the age
// expressions match the qint64 column of the data table, which Qt Test requires.
constexpr qint64 minute = 60 * 1000;

RepositoryManager &cache()
{
    return RepositoryManager::instance();
}

// A tab that does not exist yet counts as not loaded, so this can be polled from before the tab
// appears.
bool tabIsSuccess(const MatchesBloc &bloc, MatchesFilterType type)
{
    const LoadedMatches *tab = bloc.state().tab(type);
    return tab && tab->status == BlocStatus::success;
}

// Returns -1 for a missing tab, which keeps it apart from a tab that is there with 0 matches.
qsizetype listed(const MatchesBloc &bloc, MatchesFilterType type)
{
    const LoadedMatches *tab = bloc.state().tab(type);
    return tab ? tab->matches.size() : -1;
}

// The tab must exist, as it is dereferenced directly. A match that is not listed also yields
// waiting, so only a comparison with another status, such as cancelled, proves that the match was
// found.
MatchStatus statusIn(const MatchesBloc &bloc, MatchesFilterType type, const QString &matchId)
{
    for (const MatchWithGame &entry : bloc.state().tab(type)->matches.items()) {
        if (entry.match.id == matchId) {
            return entry.match.status;
        }
    }
    return MatchStatus::waiting;
}

} // namespace

class TestMatchesBloc : public QObject {
    Q_OBJECT

private slots:
    // The session is started once for the whole class; if that fails, Qt Test skips the test
    // functions.
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.errorText())); }

    void init()
    {
        m_session.reset();
        m_ana = m_session.signIn(QStringLiteral("ana"));
        await(cache().clearAllData());
        // Comes after signing in so that requests made by the sign-in do not count in a test.
        m_session.server().clearRequests();
        m_clock = std::make_shared<ManualClock>(1'700'000'000'000);
    }

    // Follows the order of publications: the selection moves while there are no tabs, a fresh tab
    // is added, and then the load fills it. The listener copies each state, because the bloc's
    // current state has moved on by the time of the checks.
    void aMissingTabIsSelectedThenAddedThenLoaded()
    {
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        QAbstractItemModelTester tester(bloc.matches(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<MatchesState> published;
        connect(&bloc, &StateHolderBase::stateChanged, &bloc, [&] { published << bloc.state(); });

        bloc.updateFilterType(MatchesFilterType::created);
        QVERIFY(waitUntil([&] { return tabIsSuccess(bloc, MatchesFilterType::created); }));

        // Only a lower bound, since the test fixes the first two states and leaves open how many
        // follow while the load completes.
        QVERIFY(published.size() >= 3);
        QCOMPARE(published.at(0).selectedType, MatchesFilterType::created);
        QVERIFY(published.at(0).matchesState.isEmpty());
        QCOMPARE(published.at(1).matchesState,
                 QList<LoadedMatches>{LoadedMatches::fresh(MatchesFilterType::created)});
        const QJsonObject asked = m_session.server().requests().first().toObject();
        QCOMPARE(asked.value("path").toString(), QStringLiteral("/match/player-matches"));
        QCOMPARE(asked.value("query").toString(),
                 QStringLiteral("type=created&sort=desc&limit=10&sortBy=date"));

        // Ana owns two matches: fewer than the limit, so the tab is complete.
        QCOMPARE(listed(bloc, MatchesFilterType::created), 2);
        QVERIFY(bloc.selectedTabHasReachesMax());
        QCOMPARE(bloc.lastUpdate(), m_clock->epochMilliseconds());
        QCOMPARE(bloc.matches()->rowCount(), 2);

        m_session.server().clearRequests();
        // Moves past the throttle, so that the absence of a request below is due to the tab being
        // complete and not to the call coming too soon.
        m_clock->advance(200);
        bloc.loadNextPage();
        QCoreApplication::processEvents();
        QCOMPARE(m_session.requestCount("GET", "/match/player-matches"), 0);
    }

    void eachPageAsksTheServiceAfterItsCursorAndWidensTheQuery()
    {
        // The server already has 3 matches that this tab lists, so 22 more make 25: pages of 10,
        // 10 and 5. The last page is shorter than the limit of 10, which marks the end.
        QVERIFY(m_session.createMatches(22));
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        bloc.updateFilterType(MatchesFilterType::all);
        QVERIFY(waitUntil([&] { return listed(bloc, MatchesFilterType::all) == 10; }));
        QVERIFY(!bloc.selectedTabHasReachesMax());

        for (const qsizetype expected : {20, 25}) {
            m_clock->advance(200);
            // Read before asking, because the last listed match changes as soon as the next page
            // shows. Its id is what the request must carry as cursor.
            const QString cursor = bloc.state().tab(MatchesFilterType::all)->matches.items().last().match.id;
            m_session.server().clearRequests();
            bloc.loadNextPage();
            QVERIFY(waitUntil([&] { return listed(bloc, MatchesFilterType::all) == expected; }));
            const QUrlQuery query(m_session.server().requests().first().toObject().value("query").toString());
            QCOMPARE(query.queryItemValue("cursor"), cursor);
            QCOMPARE(query.queryItemValue("limit"), QStringLiteral("10"));
        }
        QVERIFY(bloc.selectedTabHasReachesMax());
    }

    // The list still rests at its end when a page has come in but its matches not
    // yet: that ask names the same cursor and must not go out, or the tab would
    // widen its query past what the cache holds and end there.
    void anAskBeforeThePageShowsDoesNotRepeatItsCursor()
    {
        QVERIFY(m_session.createMatches(22));
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        bloc.updateFilterType(MatchesFilterType::all);
        QVERIFY(waitUntil([&] { return listed(bloc, MatchesFilterType::all) == 10; }));
        m_session.server().clearRequests();

        QStringList cursors;
        cursors << bloc.state().tab(MatchesFilterType::all)->matches.items().last().match.id;
        bool askedAgain = false;
        QMetaObject::Connection again;
        // The connection is declared first and assigned here because the lambda captures it by
        // reference to disconnect itself. Without that, the end of the handler started by the
        // second ask would trigger another ask.
        again = connect(&bloc, &StateHolderBase::handlerEnded, &bloc, [&] {
            // Once the listing has grown, the moment under test has passed; the second ask is only
            // of interest while 10 matches are still shown.
            if (listed(bloc, MatchesFilterType::all) != 10)
                return;
            disconnect(again);
            askedAgain = true;
            m_clock->advance(200);
            bloc.loadNextPage();
        });
        m_clock->advance(200);
        bloc.loadNextPage();
        // Both conditions are needed: 20 matches alone would also be reached if the early second
        // ask had not taken place.
        QVERIFY(waitUntil([&] { return listed(bloc, MatchesFilterType::all) == 20 && askedAgain; }));
        disconnect(again);
        QVERIFY(!bloc.selectedTabHasReachesMax());

        cursors << bloc.state().tab(MatchesFilterType::all)->matches.items().last().match.id;
        m_clock->advance(200);
        bloc.loadNextPage();
        QVERIFY(waitUntil([&] { return listed(bloc, MatchesFilterType::all) == 25; }));
        QVERIFY(bloc.selectedTabHasReachesMax());
        QStringList asked;
        for (const QJsonValue &request : m_session.server().requests()) {
            if (request.toObject().value("path").toString() == QStringLiteral("/match/player-matches"))
                asked << QUrlQuery(request.toObject().value("query").toString()).queryItemValue("cursor");
        }
        // The record was cleared after the first load, so it should hold two page requests: one
        // after the 10th match and one after the 20th. A repeated ask would show up as an
        // additional cursor.
        QCOMPARE(asked, cursors);
    }

    void aPageRequestWithoutALoadedTabIsNotSent()
    {
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        bloc.loadNextPage();
        // Gives queued handlers a chance to run; without it the count could be zero simply because
        // nothing had been processed yet.
        QCoreApplication::processEvents();
        QCOMPARE(m_session.requestCount("GET", "/match/player-matches"), 0);

        // Asked for at once after the tab appears, the page would take the throttle's
        // slot from the tab's own first load.
        bloc.updateFilterType(MatchesFilterType::all);
        bloc.loadNextPage();
        QVERIFY(waitUntil([&] { return tabIsSuccess(bloc, MatchesFilterType::all); }));
        // The one request is the tab's own first load, which shows that the early page request
        // neither replaced it nor added to it.
        QCOMPARE(m_session.requestCount("GET", "/match/player-matches"), 1);
    }

    void switchingToAMissingTabKeepsTheTabsThere()
    {
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        QVERIFY(!bloc.hasTabs());
        bloc.updateFilterType(MatchesFilterType::all);
        QVERIFY(waitUntil([&] { return tabIsSuccess(bloc, MatchesFilterType::all); }));

        // Recording starts once the first tab is loaded, so the initial time without tabs is left
        // out and a false in hasTabs would mean that the existing tab was dropped.
        QList<bool> hasTabs;
        QList<bool> hasSelectedTab;
        connect(&bloc, &StateHolderBase::stateChanged, &bloc, [&] {
            hasTabs << bloc.hasTabs();
            hasSelectedTab << bloc.hasSelectedTab();
        });
        m_clock->advance(200);
        bloc.updateFilterType(MatchesFilterType::joined);
        QVERIFY(waitUntil([&] { return tabIsSuccess(bloc, MatchesFilterType::joined); }));
        // The selection moves to the new type before its tab is added, so the first state has tabs
        // but no selected one.
        QCOMPARE(hasSelectedTab.first(), false);
        QVERIFY(!hasTabs.contains(false));

        bloc.restore();
        QVERIFY(waitUntil([&] { return !bloc.hasTabs(); }));
    }

    void ageDecidesWhetherALoadedTabLoadsAgain_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("loads");
        // The two rows sit on either side of the limit: 359,000 ms does not load again and 360,000
        // ms does, so the limit itself counts as old.
        QTest::newRow("5 minutes 59 seconds") << 5 * minute + 59 * 1000 << false;
        QTest::newRow("6 minutes") << 6 * minute << true;
    }

    void ageDecidesWhetherALoadedTabLoadsAgain()
    {
        QFETCH(qint64, age);
        QFETCH(bool, loads);

        QVERIFY(m_session.createMatches(12));
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        bloc.updateFilterType(MatchesFilterType::all);
        QVERIFY(waitUntil([&] { return listed(bloc, MatchesFilterType::all) == 10; }));
        // The age is measured from this moment. The clock stood still during the load, so
        // advancing it by the row's age gives exactly that age.
        QCOMPARE(bloc.lastUpdate(), m_clock->epochMilliseconds());

        m_clock->advance(age);
        m_session.server().clearRequests();
        bloc.updateFilterType(MatchesFilterType::all);
        if (loads) {
            // The 3 matches already there and the 12 created make 15, so growth from 10 to 15
            // shows that the single new request brought in the remaining 5.
            QVERIFY(waitUntil([&] { return listed(bloc, MatchesFilterType::all) == 15; }));
            QCOMPARE(m_session.requestCount("GET", "/match/player-matches"), 1);
        } else {
            // Nothing is expected to happen, so there is no condition to wait for; two rounds of
            // events let the handler run, along with work it may queue.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCOMPARE(m_session.requestCount("GET", "/match/player-matches"), 0);
            QCOMPARE(listed(bloc, MatchesFilterType::all), 10);
        }
    }

    void aResetTabIsNotFilledByAnOlderQuery_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("InitialState") << false;
        QTest::newRow("RestoreMatchesState") << true;
    }

    void aResetTabIsNotFilledByAnOlderQuery()
    {
        QFETCH(bool, restore);

        MatchesBloc bloc;
        bloc.updateFilterType(MatchesFilterType::all);
        QVERIFY(waitUntil([&] { return tabIsSuccess(bloc, MatchesFilterType::all); }));
        // Remembered before the reset, because this match was part of the older query's result and
        // a change to it is what would wake that query.
        const QString owned = bloc.state().tab(MatchesFilterType::all)->matches.items().first().match.id;
        if (restore) {
            bloc.restore();
            QVERIFY(waitUntil([&] { return bloc.state().matchesState.isEmpty(); }));
            QCOMPARE(bloc.lastUpdate(), 0);
        } else {
            bloc.initialState();
            // The two ways of resetting differ: restore leaves no tabs and sets the last update to
            // 0, while initialState leaves three tabs.
            QVERIFY(waitUntil([&] { return bloc.state().matchesState.size() == 3; }));
        }
        const MatchesState reset = bloc.state();

        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        await(cache().match.updateMatchStatus(owned, MatchStatus::running));
        // wait returns false when no signal arrives within 500 ms, so this passes only if the
        // cache write caused no publication. The state comparison then confirms that the reset
        // tabs are untouched.
        QVERIFY(!changes.wait(500));
        QCOMPARE(bloc.state(), reset);
    }

    void aStatusChangeReachesEveryTab()
    {
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        bloc.updateFilterType(MatchesFilterType::all);
        QVERIFY(waitUntil([&] { return tabIsSuccess(bloc, MatchesFilterType::all); }));
        m_clock->advance(200);
        bloc.updateFilterType(MatchesFilterType::created);
        QVERIFY(waitUntil([&] { return tabIsSuccess(bloc, MatchesFilterType::created); }));
        const QString owned = bloc.state().tab(MatchesFilterType::created)->matches.items().first().match.id;

        bloc.updateMatchStatus(owned, MatchStatus::cancelled);
        QVERIFY(waitUntil(
            [&] { return statusIn(bloc, MatchesFilterType::all, owned) == MatchStatus::cancelled; }));
        // Checked without a second wait: once the first tab shows the new status, the other must
        // show it too, so views do not see the tabs disagree.
        QCOMPARE(statusIn(bloc, MatchesFilterType::created, owned), MatchStatus::cancelled);
        // The bloc changes the status in its own state only; the cached match still has the status
        // it had before.
        QCOMPARE(await(cache().match.getMatchById(owned)).status, MatchStatus::waiting);
    }

    void aStatusChangeOfAnUnlistedMatchPublishesNothing()
    {
        MatchesBloc bloc;
        bloc.updateFilterType(MatchesFilterType::all);
        QVERIFY(waitUntil([&] { return tabIsSuccess(bloc, MatchesFilterType::all); }));
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        // With no listed match to change, the state stays equal to the current one and is not
        // published.
        bloc.updateMatchStatus(QStringLiteral("not-listed"), MatchStatus::cancelled);
        QVERIFY(!changes.wait(200));
    }

    void aSelectedMatchIsFetchedThenFollowed()
    {
        const QString match = someMatchOf(QStringLiteral("diego"));
        MatchesBloc bloc;
        QList<bool> selected;
        connect(&bloc, &StateHolderBase::stateChanged, &bloc, [&] { selected << bloc.hasSelectedMatch(); });
        bloc.selectMatch(match);
        QVERIFY(waitUntil([&] { return bloc.hasSelectedMatch(); }));
        // The first publication still has no selected match, as the match has to be fetched before
        // it can be shown.
        QCOMPARE(selected.first(), false);
        QCOMPARE(bloc.state().selectedMatch->match.id, match);
        QCOMPARE(bloc.selectedMatch().value("match").toMap().value("id").toString(), match);
        QCOMPARE(bloc.selectedMatch().value("game").toMap().value("name").toString(),
                 QStringLiteral("The Witcher 3: Wild Hunt"));

        // Written to the cache and not through the bloc, so the new status can reach the selection
        // only if the bloc follows the cached match.
        await(cache().match.updateMatchStatus(match, MatchStatus::running));
        QVERIFY(waitUntil([&] { return bloc.state().selectedMatch->match.status == MatchStatus::running; }));

        bloc.clearSelectedMatch();
        QVERIFY(waitUntil([&] { return !bloc.hasSelectedMatch(); }));
        // Created after the release has been published, so a signal here would mean that the
        // cached match is still being followed.
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        await(cache().match.updateMatchStatus(match, MatchStatus::finished));
        QVERIFY(!changes.wait(300));
    }

    void aVanishedSelectedMatchStaysUntilReleased()
    {
        const QString match = someMatchOf(QStringLiteral("diego"));
        MatchesBloc bloc;
        bloc.selectMatch(match);
        QVERIFY(waitUntil([&] { return bloc.hasSelectedMatch(); }));
        DebugCapture debug;
        await(cache().match.deleteMatch(match));
        // The deletion makes the watcher write an error line. Waiting for it ensures that the
        // watcher has noticed before the selection is checked; otherwise the check could pass too
        // early.
        QVERIFY(
            waitUntil([&] { return !debug.linesStartingWith("Selected Match Watcher Error: ").isEmpty(); }));
        QVERIFY(bloc.hasSelectedMatch());
    }

    void aFailedLoadMarksTheTabAndEscapes()
    {
        m_session.failRequests("GET", "/match/player-matches");
        EscapedErrors escaped;
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        bloc.updateFilterType(MatchesFilterType::joined);
        QVERIFY(waitUntil([&] { return !escaped.lines().isEmpty(); }));
        QCOMPARE(bloc.state().tab(MatchesFilterType::joined)->status, BlocStatus::failure);
        // A failed load sets the time of the last update as well, so that time alone does not tell
        // whether the tab holds matches.
        QCOMPARE(bloc.lastUpdate(), m_clock->epochMilliseconds());
        QVERIFY(escaped.lines().first().startsWith(QStringLiteral("MatchesBloc LoadMatches")));

        // The list body sends UpdateFilterType again while the tab is not in success.
        m_session.server().clearFaults();
        // Far below the 6 minutes after which a loaded tab loads again, so the new load comes from
        // the failed status and not from age. The 200 ms only clear the throttle.
        m_clock->advance(200);
        bloc.updateFilterType(MatchesFilterType::joined);
        QVERIFY(waitUntil([&] { return tabIsSuccess(bloc, MatchesFilterType::joined); }));
    }

    void aMissingUserIdOnlyWritesALine()
    {
        // Removed after the sign-in and before the bloc is built, so the load starts without a
        // user id. The tab is still added but stays in its initial status.
        await(SecureStore().remove(QStringLiteral("userId")));
        DebugCapture debug;
        MatchesBloc bloc;
        bloc.updateFilterType(MatchesFilterType::all);
        QVERIFY(waitUntil([&] { return !debug.linesStartingWith("Watcher Error: ").isEmpty(); }));
        QCOMPARE(bloc.state().tab(MatchesFilterType::all)->status, BlocStatus::initial);
    }

private:
    // Goes from the username to the user's id and from there to the first match carrying that id
    // as its user. Returns an empty string when there is no such match, so the callers depend on
    // the server's data including one.
    QString someMatchOf(const QString &username)
    {
        const QJsonObject data = m_session.server().data();
        QString owner;
        for (const QJsonValue &user : data.value("users").toArray()) {
            if (user.toObject().value("username").toString() == username) {
                owner = user.toObject().value("_id").toString();
            }
        }
        for (const QJsonValue &match : data.value("matches").toArray()) {
            if (match.toObject().value("user").toString() == owner) {
                return match.toObject().value("_id").toString();
            }
        }
        return {};
    }

    ServiceSession m_session;
    QJsonObject m_ana;
    // Shared with the bloc, so an advance made by a test is seen by the bloc without setting the
    // clock again.
    std::shared_ptr<ManualClock> m_clock;
};

// Supplies a main with a core application and no GUI, which is enough for the event loop the waits
// rely on. The moc include after it is needed because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestMatchesBloc)
#include "tst_matches_bloc.moc"
