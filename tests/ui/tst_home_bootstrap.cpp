#include "app/locator_registration.h"
#include "core/secure_store.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "shell/service_locator.h"
#include "state/chats/chats_bloc.h"
#include "state/games/platform_games_bloc.h"
#include "state/notifications/notifications_bloc.h"
#include "state/service_session.h"
#include "state/user/known_profile.h"
#include "state/user/user_bloc.h"
#include "ui/components/alerts.h"
#include "ui/matches/home/home_bootstrap.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// The home's bootstrap against the stand-in, with the locator's real holders.
class TestHomeBootstrap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        serviceLocatorInit();
    }

    // Runs before each test and before each data row. It clears faults and state left by the
    // previous one; the user and chats holders are not put back here, so a test that needs them
    // empty does that itself.
    void init()
    {
        m_session.reset();
        m_session.signIn(QStringLiteral("elena"));
        // Each case starts as a first run: no profile kept from an earlier one.
        QVERIFY_TASK(SecureStore().remove(QStringLiteral("profile")));
        Alerts::instance().close();
        platformGames().restore();
        // The next test counts on starting without platforms, so the emptied state is awaited
        // rather than assumed.
        QVERIFY(waitUntil([&] { return platformGames().state().platformsGames.isEmpty(); }));
    }

    void aRunLoadsTheSessionAndASecondOnlyWatchesAgain()
    {
        HomeBootstrap bootstrap;
        // Before a first start there is neither a run nor a list to show, which gives the retry
        // view. Start then changes progress at once, before any reply has been handled.
        QCOMPARE(bootstrap.content(), HomeBootstrap::Retry);
        bootstrap.start();
        QCOMPARE(bootstrap.progress(), HomeBootstrap::Running);
        QCOMPARE(bootstrap.content(), HomeBootstrap::Waiting);
        QVERIFY(waitUntil([&] { return bootstrap.progress() == HomeBootstrap::Succeeded; }));
        QVERIFY(waitUntil([&] { return locator().get<UserBloc>().loadedUser(); }));
        QCOMPARE(locator().get<UserBloc>().username(), QStringLiteral("elena"));
        QVERIFY(waitUntil([&] { return platformGames().state().platformsGames.size() == 3; }));
        QCOMPARE(bootstrap.content(), HomeBootstrap::Carousels);
        QVERIFY(waitUntil([&] {
            return locator().get<NotificationsBloc>().status() != BlocStatus::initial &&
                   locator().get<ChatsBloc>().status() != BlocStatus::initial;
        }));
        QCOMPARE(m_session.requestCount("GET", "/match/player-games-platforms"), 1);

        // Drops the first run's requests from the log, so the counts below belong to the second
        // run alone.
        m_session.server().clearRequests();
        bootstrap.start();
        QVERIFY(waitUntil([&] { return bootstrap.progress() == HomeBootstrap::Succeeded; }));
        // A request that should not happen can't be awaited, so the test leaves 300 ms for a late
        // one to reach the log before it checks for zero.
        QTest::qWait(300);
        QCOMPARE(m_session.requestCount("GET", "/user/info"), 1);
        QCOMPARE(m_session.requestCount("GET", "/match/player-games-platforms"), 0);
        QCOMPARE(m_session.requestCount("GET", "/notifications"), 0);
        QVERIFY(!Alerts::instance().isOpen());
    }

    void aRefreshEmptiesThePlatformsAndLoadsThemAgain()
    {
        HomeBootstrap bootstrap;
        bootstrap.start();
        QVERIFY(waitUntil([&] { return platformGames().state().platformsGames.size() == 3; }));
        m_session.server().clearRequests();
        // The emptied state may last less than one turn of the event loop on a
        // fast reply, so it is caught as it is published.
        bool emptied = false;
        const QMetaObject::Connection watch =
            connect(&platformGames(), &StateHolderBase::stateChanged, this,
                    [&] { emptied = emptied || platformGames().state().platformsGames.isEmpty(); });
        bootstrap.refresh();
        QVERIFY(waitUntil([&] { return emptied && platformGames().state().platformsGames.size() == 3; }));
        // The holder lives on after this test while the lambda writes to a local variable, so the
        // connection is dropped once the wait is over.
        disconnect(watch);
        QCOMPARE(m_session.requestCount("GET", "/match/player-games-platforms"), 1);
    }

    void aServerFailureAlertsAndFails()
    {
        m_session.failRequests("GET", "/user/info", 500);
        HomeBootstrap bootstrap;
        bootstrap.start();
        QVERIFY(waitUntil([&] { return bootstrap.progress() == HomeBootstrap::Failed; }));
        QVERIFY(Alerts::instance().isOpen());
        QCOMPARE(Alerts::instance().text(), QStringLiteral("Network error"));
        QCOMPARE(bootstrap.content(), HomeBootstrap::Retry);
    }

    // A home covered by another page ends in its retry view and leaves the page
    // on top without an alert.
    void aCoveredHomeFailsWithoutAnAlert()
    {
        m_session.failRequests("GET", "/user/info", 500);
        HomeBootstrap bootstrap;
        bootstrap.start();
        // Set straight after start, before the event loop has run again, so the failing reply is
        // handled while the home is already covered.
        bootstrap.setProperty("shown", false);
        QVERIFY(waitUntil([&] { return bootstrap.progress() == HomeBootstrap::Failed; }));
        QCOMPARE(bootstrap.content(), HomeBootstrap::Retry);
        QVERIFY(!Alerts::instance().isOpen());
    }

    void theKnownProfileShowsTheSessionWhileTheServiceFails()
    {
        User known;
        // This id differs from the one the server gives, so the end of the test can tell the kept
        // profile from its replacement.
        known.id = QStringLiteral("u-known");
        known.name = QStringLiteral("Elena before");
        known.username = QStringLiteral("elena");
        QVERIFY_TASK(KnownProfile().keep(known));
        // Earlier tests may have left a loaded user and chats in the shared holders. Both are
        // emptied and awaited, otherwise the checks below could pass on old state.
        locator().get<UserBloc>().logOut();
        locator().get<ChatsBloc>().restore();
        QVERIFY(waitUntil([&] {
            return !locator().get<UserBloc>().loadedUser() &&
                   locator().get<ChatsBloc>().status() == BlocStatus::initial;
        }));
        m_session.failRequests("GET", "/user/info", 500);
        HomeBootstrap bootstrap;
        bootstrap.start();
        QVERIFY(waitUntil([&] { return locator().get<UserBloc>().loadedUser(); }));
        QCOMPARE(locator().get<UserBloc>().name(), QStringLiteral("Elena before"));
        // A profile taken from the store is shown but stays unconfirmed until the service has
        // answered for it.
        QVERIFY(!locator().get<UserBloc>().confirmed());
        // The session's lists start from the cache without waiting for the profile.
        QVERIFY(waitUntil([&] { return locator().get<ChatsBloc>().status() != BlocStatus::initial; }));
        QVERIFY(waitUntil([&] { return bootstrap.progress() == HomeBootstrap::Failed; }));
        QCOMPARE(Alerts::instance().text(), QStringLiteral("Network error"));
        QVERIFY(!locator().get<UserBloc>().confirmed());

        // Once the service answers, a run confirms the profile and keeps it.
        m_session.server().clearFaults();
        bootstrap.start();
        QVERIFY(waitUntil([&] { return bootstrap.progress() == HomeBootstrap::Succeeded; }));
        QVERIFY(locator().get<UserBloc>().confirmed());
        QCOMPARE(locator().get<UserBloc>().name(), QStringLiteral("Elena Vidal"));
        std::optional<User> kept;
        // The profile may reach the store after the run has reported success, so it is read again
        // until its id is no longer u-known. The first operand guards against an empty optional.
        QVERIFY(waitUntil([&] {
            kept = QTASK_VALUE(KnownProfile().read());
            return kept && kept->id != known.id;
        }));
        QCOMPARE(kept->username, QStringLiteral("elena"));
    }

    void theLimitEndsTheWaitWithoutAnAlert()
    {
        // Only one request is held back, so the 300 ms limit ends the first run, and the retry's
        // request gets its answer. Unlike a server error, running out of time raises no alert.
        m_session.stallOnce("GET", "/user/info");
        HomeBootstrap bootstrap;
        bootstrap.setLimitMs(300);
        bootstrap.start();
        QVERIFY(waitUntil([&] { return bootstrap.progress() == HomeBootstrap::Failed; }));
        QVERIFY(!Alerts::instance().isOpen());
        QCOMPARE(bootstrap.content(), HomeBootstrap::Retry);

        // A retry that succeeds replaces the failed wait.
        bootstrap.start();
        QVERIFY(waitUntil([&] { return bootstrap.progress() == HomeBootstrap::Succeeded; }));
    }

    // A list of platforms that ends in a failure, however it ends (a refusal,
    // a server error, a reply that drips one byte a second until the request's
    // 60 s deadline), leaves the home on its retry view, not blank; the retry
    // asks for the list again and shows it.
    void aFailedPlatformListShowsTheRetry_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("waitMs");
        // The faults share this method and path; each is a copy with its own way of failing added.
        const QJsonObject path{{"method", "GET"}, {"path", "/match/player-games-platforms"}};
        QJsonObject failed = path;
        failed.insert("status", 500);
        QJsonObject refused = path;
        refused.insert("status", 403);
        QJsonObject dripping = path;
        dripping.insert("dripMs", 1000);
        QTest::newRow("refused") << refused << 10000;
        QTest::newRow("server error") << failed << 10000;
        // 90 s leaves room for the request's 60 s deadline to pass; the other two faults are
        // answered at once and need far less.
        QTest::newRow("dripping until the deadline") << dripping << 90000;
    }

    void aFailedPlatformListShowsTheRetry()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, waitMs);
        m_session.server().addFault(fault);
        HomeBootstrap bootstrap;
        bootstrap.start();
        // The run succeeds although the list fails: progress doesn't depend on the platforms, but
        // content does. Hence the separate wait for the retry view.
        QVERIFY(waitUntil([&] { return bootstrap.progress() == HomeBootstrap::Succeeded; }));
        QVERIFY(waitUntil([&] { return bootstrap.content() == HomeBootstrap::Retry; }, waitMs));
        QVERIFY(platformGames().state().platformsGames.isEmpty());

        m_session.server().clearFaults();
        // Starting again asks for the list because the holder is still empty; with the platforms
        // loaded, a second start sends no such request, as the first test shows.
        bootstrap.start();
        QVERIFY(waitUntil([&] { return platformGames().state().platformsGames.size() == 3; }));
        QCOMPARE(bootstrap.content(), HomeBootstrap::Carousels);
    }

private:
    static ServiceLocator &locator() { return ServiceLocator::instance(); }
    // Returns a reference to the shared holder, the same one the bootstrap fills, and is usable
    // only after initTestCase has registered it.
    static PlatformGamesBloc &platformGames() { return locator().get<PlatformGamesBloc>(); }

    ServiceSession m_session;
};

// Creates a GUI-capable application where the linked Qt modules provide one, unlike the guiless
// variant, which creates a QCoreApplication.
QTEST_MAIN(TestHomeBootstrap)
#include "tst_home_bootstrap.moc"
