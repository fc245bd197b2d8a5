#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/secure_store.h"
#include "live/live_event_bus.h"
#include "peers/fresh_cache.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "shell/reconnect_reloader.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "state/chats/chats_bloc.h"
#include "state/friendships/friendships_bloc.h"
#include "state/games/platform_games_bloc.h"
#include "state/matches/matches_bloc.h"
#include "state/notifications/notifications_bloc.h"
#include "state/service_session.h"
#include "state/user/known_profile.h"
#include "state/user/user_bloc.h"
#include "ui/settings/profile_editor.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads the secure store on each call and keeps no copy, so the router that is given this function
// sees a token written or removed in the meantime.
QCoro::Task<std::optional<QString>> storedToken()
{
    co_return co_await SecureStore().read(u"token"_s);
}

// The id stays u1 whatever the names are, so two calls describe the same account.
// aConnectionConfirmsTheKnownProfile relies on this: it shows an outdated name and expects the
// service's answer to replace it.
User profile(const QString &name, const QString &username)
{
    User user;
    user.id = u"u1"_s;
    user.name = name;
    user.username = username;
    return user;
}

// The process-wide lists that a connection of the live channel loads again.
enum List { chats, friends, matches, notifications, platforms };

} // namespace

// The lists of the session come back once the live channel connects, with the
// locator's real holders against the stand-in; the test's own bus plays the
// channel's connections.
class TestReconnectReloader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip inside initTestCase skips the whole class, not just one case.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY(removeCacheFile());
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        Configuration::instance().loadFromText(u"API_URL=%1\nSOCKETS_URL=%1\n"_s.arg(server().baseUrl()));
        ServiceLocator &locator = ServiceLocator::instance();
        locator.registerSingleton(std::make_shared<ChatsBloc>());
        locator.registerSingleton(std::make_shared<FriendshipsBloc>());
        locator.registerSingleton(std::make_shared<MatchesBloc>());
        locator.registerSingleton(std::make_shared<NotificationsBloc>());
        locator.registerSingleton(std::make_shared<PlatformGamesBloc>());
        locator.registerSingleton(std::make_shared<UserBloc>());
        locator.registerSingleton(std::make_shared<Router>(&storedToken));
        // The reloader subscribes through this function, so publishing on m_bus is enough to play
        // a connection and no socket is needed.
        m_reloader =
            std::make_shared<ReconnectReloader>([this](const QString &event) { return m_bus.on(event); },
                                                locator.get<PlatformGamesBloc>(), nullptr);
        locator.registerSingleton(m_reloader);
    }

    // Runs before each case and each data row. The cache is cleared after the holders stop and
    // before they restore, so that restore finds nothing of the previous row.
    void init()
    {
        // As at a logout: the live queries a case started end before the cache
        // is cleared, so that none of them sets a list going again.
        QVERIFY_TASK(holder<ChatsBloc>().stopRunning());
        QVERIFY_TASK(holder<FriendshipsBloc>().stopRunning());
        QVERIFY_TASK(holder<MatchesBloc>().stopRunning());
        QVERIFY_TASK(holder<NotificationsBloc>().stopRunning());
        QVERIFY_TASK(holder<PlatformGamesBloc>().stopRunning());
        m_session.reset();
        m_session.signIn(u"elena"_s);
        // The reseeded stand-in gives its games new ids: the cache starts empty.
        QVERIFY_TASK(RepositoryManager::instance().clearAllData());
        holder<ChatsBloc>().restore();
        holder<FriendshipsBloc>().restore();
        holder<MatchesBloc>().restore();
        holder<NotificationsBloc>().restore();
        holder<PlatformGamesBloc>().restore();
        // A confirmed profile, so that only the lists are asked for.
        holder<UserBloc>().add(UpdateData{{}, profile(u"Elena"_s, u"elena"_s)});
        QVERIFY(waitUntil([] { return holder<UserBloc>().confirmed(); }));
        // Without this wait, a failure or success left by the previous row could satisfy failed()
        // or loaded() before the case's own load has run. For the platforms an empty list stands
        // for the initial status, as in statusOf.
        QVERIFY(waitUntil([] {
            return holder<ChatsBloc>().status() == BlocStatus::initial &&
                   holder<FriendshipsBloc>().status() == BlocStatus::initial &&
                   holder<NotificationsBloc>().status() == BlocStatus::initial &&
                   holder<PlatformGamesBloc>().state().platformsGames.isEmpty();
        }));
    }

    // The names and listPaths() are both indexed by the List value, so a new list needs the same
    // position in all of them. For example, notifications is 3 and picks "notifications" and
    // /notifications.
    void aConnectionLoadsAgainAListWhoseLoadFailed_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("path");
        const QStringList names{u"direct chats"_s, u"friends"_s, u"matches"_s, u"notifications"_s,
                                u"home platforms"_s};
        for (List list : {chats, friends, matches, notifications, platforms})
            QTest::newRow(qPrintable(names.at(list))) << int(list) << listPaths().at(list);
    }

    // One connection has to repair a failed load with exactly one request. The fault is lifted
    // only after the failure has been seen; lifted earlier, the first load might succeed and
    // nothing would be left to repair.
    void aConnectionLoadsAgainAListWhoseLoadFailed()
    {
        QFETCH(int, list);
        QFETCH(QString, path);
        m_session.failRequests(u"GET"_s, path, 503);
        load(List(list));
        QVERIFY(waitUntil([&] { return failed(List(list)); }));

        server().clearFaults();
        // Drops the failed GET from the record; otherwise it would be counted together with the
        // one the connection causes.
        server().clearRequests();
        // A connection comes later than the holders' throttle window after a
        // failure, which would drop a load sent within it.
        waitUntil([] { return false; }, int(StateHolderBase::throttleWindowMilliseconds) * 2);
        connectChannel();
        QVERIFY(waitUntil([&] { return loaded(List(list)); }));
        QCOMPARE(m_session.requestCount(u"GET"_s, path), 1);
        QCOMPARE(m_session.requestCount(u"GET"_s, u"/user/info"_s), 0);
    }

    // The counterpart of the failed load: with all five lists at success, a connection must send
    // none of their requests.
    void aConnectionLeavesLoadedListsAlone()
    {
        for (List list : {chats, friends, matches, notifications, platforms})
            load(list);
        QVERIFY(waitUntil([&] {
            for (List list : {chats, friends, matches, notifications, platforms})
                if (!loaded(list))
                    return false;
            return true;
        }));
        server().clearRequests();
        // The spy is set up before the event is published, so the signal cannot slip by unseen.
        // The lists stay at success here, which leaves the signal as the only sign that the
        // reloader has dealt with the connection.
        QSignalSpy reloaded(m_reloader.get(), &ReconnectReloader::reloaded);
        connectChannel();
        QVERIFY(reloaded.wait(5000));
        // A condition that is never true turns waitUntil into a plain pause, which gives a late
        // request time to show up in the counts.
        waitUntil([] { return false; }, 500);
        for (const QString &path : listPaths())
            QCOMPARE(m_session.requestCount(u"GET"_s, path), 0);
        QCOMPARE(m_session.requestCount(u"GET"_s, u"/user/info"_s), 0);
    }

    void theProfilePageLoadsAgainOnceConnectedOnlyAfterAFailure_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("its load failed") << true;
        QTest::newRow("it loaded") << false;
    }

    // The edit-profile page open while the service fails loads the profile
    // again once the live channel connects; a loaded page asks nothing.
    void theProfilePageLoadsAgainOnceConnectedOnlyAfterAFailure()
    {
        QFETCH(bool, fails);
        if (fails)
            m_session.failRequests(u"GET"_s, u"/user/info"_s, 503);
        // The editor starts its load without a further call, so the fault has to be in place
        // before it is constructed.
        ProfileEditor editor;
        const ProfileEditor::Status first = fails ? ProfileEditor::Failed : ProfileEditor::Loaded;
        QVERIFY(waitUntil([&] { return editor.status() == first; }));
        server().clearFaults();
        server().clearRequests();

        QSignalSpy reloaded(m_reloader.get(), &ReconnectReloader::reloaded);
        connectChannel();
        QVERIFY(reloaded.wait(5000));
        // Waits for the second load in the failing row; in the other row the page is loaded
        // already and this holds at once.
        QVERIFY(waitUntil([&] { return editor.status() == ProfileEditor::Loaded; }));
        QCOMPARE(editor.username(), u"elena"_s);
        // Only the row that expects no request needs the pause: in the failing row the wait above
        // already covers the request.
        if (!fails)
            waitUntil([] { return false; }, 500);
        QCOMPARE(m_session.requestCount(u"GET"_s, u"/user/info"_s), fails ? 1 : 0);
    }

    // init leaves a confirmed profile, so the case logs out first and then shows a known one,
    // which counts as loaded but not as confirmed.
    void aConnectionConfirmsTheKnownProfile()
    {
        holder<UserBloc>().logOut();
        QVERIFY(waitUntil([] { return !holder<UserBloc>().loadedUser(); }));
        holder<UserBloc>().add(ShowKnownProfile{{}, profile(u"Old name"_s, u"old"_s)});
        QVERIFY(waitUntil([] { return holder<UserBloc>().loadedUser(); }));
        QVERIFY(!holder<UserBloc>().confirmed());

        connectChannel();
        QVERIFY(waitUntil([] { return holder<UserBloc>().confirmed(); }));
        QCOMPARE(holder<UserBloc>().username(), u"elena"_s);
        // The record is not cleared in this case, so a count of one also shows that showing the
        // known profile did not ask the service by itself.
        QCOMPARE(m_session.requestCount(u"GET"_s, u"/user/info"_s), 1);
        // The confirmed profile starts the session's lists; the case ends once they
        // have, so that none lands after the next case's restore.
        QVERIFY(waitUntil([] { return loaded(chats) && loaded(notifications) && loaded(platforms); }));
    }

    // A 401 answer to the profile request ends the session, whereas the page in the case above
    // loads again after a 503.
    void aRefusedProfileSignsOut()
    {
        holder<UserBloc>().logOut();
        QVERIFY(waitUntil([] { return !holder<UserBloc>().loadedUser(); }));
        holder<UserBloc>().add(ShowKnownProfile{{}, profile(u"Elena"_s, u"elena"_s)});
        QVERIFY(waitUntil([] { return holder<UserBloc>().loadedUser(); }));
        m_session.failRequests(u"GET"_s, u"/user/info"_s, 401);

        connectChannel();
        // The logout sequence ends the session's loads first, which takes a while.
        QVERIFY(waitUntil([] { return holder<Router>().location() == u"/login"_s; }, 30000));
        // The login location alone is not enough: the user in memory, the stored token and the
        // stored profile must all be gone.
        QVERIFY(!holder<UserBloc>().loadedUser());
        QVERIFY(!QTASK_VALUE(SecureStore().read(u"token"_s)).has_value());
        // The known profile goes with the session.
        QVERIFY(!QTASK_VALUE(KnownProfile().read()).has_value());
    }

private:
    template <typename Holder> static Holder &holder() { return ServiceLocator::instance().get<Holder>(); }
    DevserverProcess &server() { return m_session.server(); }

    void connectChannel() { m_bus.publish(u"connected_socket"_s); }

    // The service path of each list's load, in the order of List.
    static QStringList listPaths()
    {
        return {u"/messages/users"_s, u"/friendship/all"_s, u"/match/player-matches"_s, u"/notifications"_s,
                u"/match/player-games-platforms"_s};
    }

    // Only starts the load; callers wait for the outcome with failed() or loaded().
    static void load(List list)
    {
        switch (list) {
        case chats:
            holder<ChatsBloc>().fetch();
            holder<ChatsBloc>().watch();
            break;
        case friends:
            holder<FriendshipsBloc>().load(false);
            break;
        case matches:
            // statusOf reads the selected tab, so the filter is set explicitly and does not depend
            // on the tab an earlier case left.
            holder<MatchesBloc>().initialState();
            holder<MatchesBloc>().updateFilterType(MatchesFilterType::all);
            break;
        case notifications:
            holder<NotificationsBloc>().load(false);
            break;
        case platforms:
            holder<PlatformGamesBloc>().loadPlatforms();
            break;
        }
    }

    // Brings the holders' different ways of reporting down to one BlocStatus, so that the cases
    // can loop over List.
    static BlocStatus statusOf(List list)
    {
        switch (list) {
        case chats:
            return holder<ChatsBloc>().status();
        case friends:
            return holder<FriendshipsBloc>().status();
        case matches:
            return holder<MatchesBloc>().selectedTabStatus();
        case notifications:
            return holder<NotificationsBloc>().status();
        case platforms:
            return holder<PlatformGamesBloc>().listFailed()                       ? BlocStatus::failure
                   : holder<PlatformGamesBloc>().state().platformsGames.isEmpty() ? BlocStatus::initial
                                                                                  : BlocStatus::success;
        }
        return BlocStatus::initial;
    }

    // Not the opposite of loaded(): both are false while a list is initial or still loading.
    static bool failed(List list) { return statusOf(list) == BlocStatus::failure; }
    static bool loaded(List list) { return statusOf(list) == BlocStatus::success; }

    ServiceSession m_session;
    LiveEventBus m_bus;
    // Shared with the locator; kept here so that cases can spy on its reloaded signal.
    std::shared_ptr<ReconnectReloader> m_reloader;
};

QTEST_MAIN(TestReconnectReloader)
#include "tst_reconnect_reloader.moc"
