#include "cache/repository_manager.h"
#include "core/manual_clock.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "state/matches/matches_bloc.h"
#include "state/service_session.h"
#include "ui/components/paging_zone.h"
#include "ui/matches/list/matches_page_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

namespace {

qsizetype listed(const MatchesBloc &bloc)
{
    const LoadedMatches *tab = bloc.state().tab(MatchesFilterType::all);
    return tab && tab->status == BlocStatus::success ? tab->matches.size() : -1;
}

QString listedAt(const MatchesBloc &bloc, qsizetype index)
{
    return bloc.state().tab(MatchesFilterType::all)->matches.items().at(index).match.id;
}

} // namespace

// The match list page's paging over the real holder, the stand-in service and
// the cache; the holder's throttle runs on a manual clock.
class TestMatchesPageController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.errorText())); }

    void init()
    {
        m_session.reset();
        m_session.signIn(QStringLiteral("ana"));
        await(RepositoryManager::instance().clearAllData());
        QVERIFY(m_session.createMatches(22));
        m_clock = std::make_shared<ManualClock>(1'700'000'000'000);
    }

    // A scroll that reaches the end within the throttle's window is held back, not
    // dropped: the list resting there sends no further scroll, yet the next page
    // follows once the window has closed.
    void anAskWithinTheThrottlesWindowIsMadeWhenItCloses()
    {
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        MatchesPageController page(bloc, nullptr);
        QVERIFY(waitUntil([&bloc] { return listed(bloc) == 10; }));
        m_session.server().clearRequests();

        page.paging()->track(1000, 1000);

        QVERIFY(waitWhileTheClockRuns(
            [this] { return m_session.requestCount("GET", "/match/player-matches") == 1; }));
        QVERIFY(waitWhileTheClockRuns([&bloc] { return listed(bloc) > 10; }));
        QCOMPARE(lastCursorAsked(), listedAt(bloc, 9));
    }

    // A scroll to the end while a page loads is answered by that page; the list that
    // has grown under it asks again when its new end is reached.
    void anAskWhileAPageLoadsIsAnsweredByThatPage()
    {
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        MatchesPageController page(bloc, nullptr);
        QVERIFY(waitUntil([&bloc] { return listed(bloc) == 10; }));
        m_session.server().clearRequests();

        m_clock->advance(200);
        page.paging()->track(950, 1000);
        m_clock->advance(200);
        page.paging()->track(1000, 1000);
        QVERIFY(waitWhileTheClockRuns([&bloc] { return listed(bloc) == 20; }));
        m_clock->advance(1000);
        waitUntil([] { return false; }, 500);
        QCOMPARE(m_session.requestCount("GET", "/match/player-matches"), 1);

        page.paging()->track(1950, 2000);
        QVERIFY(waitWhileTheClockRuns([&bloc] { return listed(bloc) > 20; }));
        QCOMPARE(lastCursorAsked(), listedAt(bloc, 19));
    }

    // A Qt view asks once, through fetchMore, when it reaches the model's last row.
    // An ask the throttle holds back within its window is made when it closes; one
    // dropped while a page loads is answered by that page. Either way one page follows and the
    // asking ends with it (the view asks anew at the new last row).
    void aDroppedFetchMoreEndsInOnePage_data()
    {
        QTest::addColumn<bool>("whileAPageLoads");
        QTest::newRow("within the throttle's window") << false;
        QTest::newRow("while a page loads") << true;
    }

    void aDroppedFetchMoreEndsInOnePage()
    {
        QFETCH(bool, whileAPageLoads);
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        MatchesPageController page(bloc, nullptr);
        PagingZone zone([&bloc] { bloc.loadNextPage(); }, nullptr);
        zone.serve(bloc.matches(), [&bloc] { return !bloc.selectedTabHasReachesMax(); });
        QVERIFY(waitUntil([&bloc] { return listed(bloc) == 10; }));
        m_session.server().clearRequests();

        QVERIFY(bloc.matches()->canFetchMore({}));
        if (whileAPageLoads) {
            m_clock->advance(200);
            bloc.matches()->fetchMore({});
        }
        bloc.matches()->fetchMore({});

        QVERIFY(waitWhileTheClockRuns(
            [this] { return m_session.requestCount("GET", "/match/player-matches") == 1; }));
        QVERIFY(waitWhileTheClockRuns([&bloc] { return listed(bloc) == 20; }));
        QCOMPARE(lastCursorAsked(), listedAt(bloc, 9));
        m_clock->advance(1000);
        waitUntil([] { return false; }, 500);
        QCOMPARE(m_session.requestCount("GET", "/match/player-matches"), 1);
    }

    void reopeningThePageAsksAgainOnlyForAFailedList_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("the list failed") << true;
        QTest::newRow("the list loaded") << false;
    }

    // Each opening of the match list makes its controller over the process-wide
    // holder: a tab whose last load failed is asked for again, a loaded one is not.
    void reopeningThePageAsksAgainOnlyForAFailedList()
    {
        QFETCH(bool, fails);
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        if (fails)
            m_session.failRequests("GET", "/match/player-matches", 503);
        {
            MatchesPageController first(bloc, nullptr);
            QVERIFY(waitWhileTheClockRuns([&] {
                return bloc.hasSelectedTab() &&
                       bloc.selectedTabStatus() == (fails ? BlocStatus::failure : BlocStatus::success);
            }));
        }
        m_session.server().clearFaults();
        m_session.server().clearRequests();
        // Past the throttle's window, as a person's way back to the page takes.
        m_clock->advance(1000);

        MatchesPageController again(bloc, nullptr);
        if (fails) {
            QVERIFY(waitWhileTheClockRuns([&bloc] { return listed(bloc) == 10; }));
            QCOMPARE(m_session.requestCount("GET", "/match/player-matches"), 1);
        } else {
            waitUntil([] { return false; }, 500);
            QCOMPARE(m_session.requestCount("GET", "/match/player-matches"), 0);
        }
    }

    // Short of 90 % of the extent, or on a list that cannot scroll, nothing is asked.
    void aListShortOfTheZoneAsksNothing()
    {
        MatchesBloc bloc;
        bloc.setClock(m_clock);
        MatchesPageController page(bloc, nullptr);
        QVERIFY(waitUntil([&bloc] { return listed(bloc) == 10; }));
        m_session.server().clearRequests();

        m_clock->advance(200);
        page.paging()->track(100, 1000);
        page.paging()->track(899, 1000);
        page.paging()->track(0, 0);
        m_clock->advance(200);
        waitUntil([] { return false; }, 500);
        QCOMPARE(m_session.requestCount("GET", "/match/player-matches"), 0);
    }

private:
    // Waits with the holder's clock keeping pace with the loop.
    template <typename Condition> bool waitWhileTheClockRuns(Condition condition)
    {
        return waitUntil([this, condition] {
            m_clock->advance(5);
            return condition();
        });
    }

    QString lastCursorAsked()
    {
        QString cursor;
        for (const QJsonValue &request : m_session.server().requests()) {
            if (request.toObject().value("path").toString() == QStringLiteral("/match/player-matches"))
                cursor = QUrlQuery(request.toObject().value("query").toString()).queryItemValue("cursor");
        }
        return cursor;
    }

    ServiceSession m_session;
    std::shared_ptr<ManualClock> m_clock;
};

QTEST_GUILESS_MAIN(TestMatchesPageController)
#include "tst_matches_page_controller.moc"
