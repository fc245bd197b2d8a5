/*
 * Drives logoutApp() end to end and checks what it leaves behind: an emptied cache, no stored
 * token, a stopped live channel and idle state holders. One set of holders is built once,
 * registered in the locator and kept in members, so each test looks at the very objects the logout
 * works on. Before each test a fresh sign-in and two seeded rows give the logout something to
 * remove. Most tests start work first (a load, a save, a socket event), log out while it is
 * pending, then let the loop run on to see whether a late answer writes anything. The tests share
 * the holders and the cache file, so their order matters.
 */
#include "api/user_service.h"
#include "cache/repository_manager.h"
#include "cache/sql/select_query.h"
#include "call/livekit_bloc.h"
#include "call/media_settings_bloc.h"
#include "call/unavailable_media_device_source.h"
#include "core/configuration.h"
#include "core/debug_output.h"
#include "core/moment.h"
#include "core/secure_store.h"
#include "i18n/translation_provider.h"
#include "live/socket_io_client.h"
#include "live/sockets_service.h"
#include "peers/fresh_cache.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "shell/logout.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "state/chats/chats_bloc.h"
#include "state/friendships/friendships_bloc.h"
#include "state/games/platform_games_bloc.h"
#include "state/matches/matches_bloc.h"
#include "state/notifications/notifications_bloc.h"
#include "state/service_session.h"
#include "state/user/user_bloc.h"
#include "ui/components/alerts.h"
#include "ui/components/toasts.h"
#include "ui/matches/home/home_bootstrap.h"
#include "ui/matches/list/matches_page_controller.h"
#include "ui/services/session_face.h"
#include "ui/settings/profile_editor.h"
#include "ui/toast_texts.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The table name is pasted into the quoted identifier, as SQL cannot bind identifiers, so pass
// only fixed table names. COUNT(*) yields one row even for an empty table, which is why first()
// needs no check.
int rowCount(const QString &table)
{
    AppDatabase &database = RepositoryManager::instance().database();
    return QTASK_VALUE(database.connection()->select(
                           SqlStatement{u"SELECT COUNT(*) AS n FROM \"%1\""_s.arg(table), {}}))
        .rows()
        .first()
        .value(u"n"_s)
        .toInt();
}

// A plain function, so that its address can be given to the Router as its way of asking for the
// token; nullopt means that nobody is signed in.
QCoro::Task<std::optional<QString>> storedToken()
{
    co_return co_await SecureStore().read(u"token"_s);
}

// Runs the loop for a while so that anything already on its way can land.
void settle()
{
    // The condition never holds, so the wait always runs its full 500 ms. Delays used in the tests
    // have to stay below that if settle() alone is to catch a late answer.
    waitUntil([] { return false; }, 500);
}

// Unlike rowCount(), this tells whose row is in the table, for the case where another user's row
// may rightly be there. The id is bound as a parameter; only the table name is pasted in.
int rowsWithId(const QString &table, const QString &id)
{
    AppDatabase &database = RepositoryManager::instance().database();
    return QTASK_VALUE(database.connection()->select(
                           SqlStatement{u"SELECT COUNT(*) AS n FROM \"%1\" WHERE id = ?"_s.arg(table), {id}}))
        .rows()
        .first()
        .value(u"n"_s)
        .toInt();
}

// Looks the id up in the service's own data, so that no id is hard-coded. An unknown username
// gives an empty string.
QString userIdOf(const QJsonObject &data, const QString &username)
{
    for (const QJsonValue &user : data.value("users").toArray()) {
        if (user.toObject().value("username").toString() == username)
            return user.toObject().value("_id").toString();
    }
    return {};
}

// Tables that have to be empty after a complete logout. A table missing from this list goes
// unchecked in the tests that loop over it.
QStringList cacheTables()
{
    return {u"chat_message"_s, u"conversation"_s, u"friendship"_s,  u"game"_s,
            u"match"_s,        u"user"_s,         u"notification"_s};
}

} // namespace

// The logout sequence against the stand-in service: the live channel is the
// locator's own, the cache a real file and the keyring the session's.
class TestLogout : public QObject {
    Q_OBJECT

    ServiceSession m_session;
    // Shared with the locator from initTestCase() on, as are the holders below: one instance for
    // the whole run, so state left by one test is seen by the next.
    std::shared_ptr<SocketsService> m_channel;
    std::shared_ptr<ChatsBloc> m_chats;
    std::shared_ptr<FriendshipsBloc> m_friendships;
    std::shared_ptr<MatchesBloc> m_matches;
    std::shared_ptr<NotificationsBloc> m_notifications;
    std::shared_ptr<PlatformGamesBloc> m_platformGames;
    std::shared_ptr<UserBloc> m_user;
    // Filled by the debug sink and emptied before each test, so loggedFailure() sees only lines of
    // the current one.
    QStringList m_debugLines;
    // Id of a friendship of ana's, used as the conversation of the emitted message; m_friend is
    // the other person in it.
    QString m_conversation;
    QString m_friend;

    DevserverProcess &server() { return m_session.server(); }

    QJsonArray liveLog() { return server().call("GET", u"/__test/live/log"_s).toArray(); }

    // Counts connections since init() emptied the log, not since the service started.
    int connectsInLiveLog()
    {
        const QJsonArray log = liveLog();
        return int(std::count_if(log.begin(), log.end(), [](const QJsonValue &entry) {
            return entry.toObject().value("kind").toString() == QLatin1String("connect");
        }));
    }

    // The values are positional and must match the column order and count of each table. OR
    // REPLACE lets the same ids be written before every test, whether or not the last one removed
    // them.
    void fillCache()
    {
        const QStringList rows = {
            u"INSERT OR REPLACE INTO \"user\" VALUES ('u1', 'n', 'u', 't', 'i', 0, 0)"_s,
            u"INSERT OR REPLACE INTO \"notification\" VALUES ('n1', 0, 't', NULL, NULL, 'p', 0, 0, 0)"_s,
        };
        for (const QString &sql : rows)
            QVERIFY_TASK(
                RepositoryManager::instance().database().connection()->write(SqlStatement{sql, {}}, {}));
    }

    // A message from the friend into an existing conversation, so that the channel has a plausible
    // event to store if it is still listening.
    QJsonObject chatMessage(const QString &id) const
    {
        return {{"id", id},
                {"status", 0},
                {"content", "hello"},
                {"type", 0},
                {"conversation", m_conversation},
                {"creator", m_friend},
                {"date", Moment::now().toUtc().toIsoString()},
                {"updatedAt", QJsonValue::Null}};
    }

    bool startConnected()
    {
        // run() is awaited first because the socket is looked at right after it. A null socket
        // ends the check with false before the waiting lambda could dereference it.
        QTASK_VALUE(m_channel->run());
        return m_channel->socket() && waitUntil([this] { return m_channel->socket()->isConnected(); });
    }

    // A logger's line ("[level] | time | message") naming the failure, besides the cache's own report.
    bool loggedFailure(const QString &text) const
    {
        return std::any_of(m_debugLines.cbegin(), m_debugLines.cend(), [&text](const QString &line) {
            return line.startsWith(QLatin1Char('[')) && line.contains(text);
        });
    }

private slots:
    void initTestCase()
    {
        // Checked before anything is touched, as the keyring used by the session needs that bus.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        // Has to come before the database is first used, so that the run starts on a new file and
        // not on rows of an earlier run.
        QVERIFY(removeCacheFile());
        // Installed before the session starts, so that its output is collected too. The lambda
        // holds this, which is why cleanupTestCase() takes the sink away again.
        DebugOutput::setSink([this](const QString &line) { m_debugLines << line; });
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        // Both addresses point at the same local service; arg() replaces both occurrences of %1.
        // This comes before the channel and the holders are built, so they find the configuration
        // in place.
        Configuration::instance().loadFromText(u"API_URL=%1\nSOCKETS_URL=%1\n"_s.arg(server().baseUrl()));
        QVERIFY_TASK(RepositoryManager::instance().database().connection()->ready());
        m_channel = std::make_shared<SocketsService>();
        ServiceLocator::instance().registerSingleton<SocketsService>(m_channel);
        m_chats = std::make_shared<ChatsBloc>();
        ServiceLocator::instance().registerSingleton<ChatsBloc>(m_chats);
        m_friendships = std::make_shared<FriendshipsBloc>();
        ServiceLocator::instance().registerSingleton<FriendshipsBloc>(m_friendships);
        m_matches = std::make_shared<MatchesBloc>();
        ServiceLocator::instance().registerSingleton<MatchesBloc>(m_matches);
        m_notifications = std::make_shared<NotificationsBloc>();
        ServiceLocator::instance().registerSingleton<NotificationsBloc>(m_notifications);
        m_platformGames = std::make_shared<PlatformGamesBloc>();
        ServiceLocator::instance().registerSingleton<PlatformGamesBloc>(m_platformGames);
        m_user = std::make_shared<UserBloc>();
        ServiceLocator::instance().registerSingleton<UserBloc>(m_user);
        // Registered after the holders. The Router gets storedToken() and so decides by what the
        // keyring holds at that moment.
        ServiceLocator::instance().registerSingleton(std::make_shared<Router>(&storedToken));

        m_session.signIn(u"ana"_s);
        const QJsonObject data = server().data();
        QString ana;
        for (const QJsonValue &user : data.value("users").toArray())
            if (user.toObject().value("username").toString() == QLatin1String("ana"))
                ana = user.toObject().value("_id").toString();
        // Ana may stand on either side of a friendship: if user1 is ana the friend is user2,
        // otherwise user1. With several matches the last one wins, as the loop does not stop.
        for (const QJsonValue &value : data.value("friendships").toArray()) {
            const QJsonObject friendship = value.toObject();
            if (friendship.value("user1").toString() == ana || friendship.value("user2").toString() == ana) {
                m_conversation = friendship.value("_id").toString();
                m_friend = friendship.value("user1").toString() == ana ? friendship.value("user2").toString()
                                                                       : friendship.value("user1").toString();
            }
        }
        QVERIFY(!m_conversation.isEmpty());
    }

    void cleanupTestCase() { DebugOutput::setSink({}); }

    // Runs before every test. Signing in again is needed because the previous test logged out, and
    // the seeded user and notification rows keep a later count of 0 from being true from the
    // start.
    void init()
    {
        m_session.signIn(u"ana"_s);
        fillCache();
        server().call("DELETE", u"/__test/live/log"_s);
        m_debugLines.clear();
    }

    void aLiveEventSentDuringTheLogoutNeverReachesTheCache()
    {
        QVERIFY(startConnected());
        // Read before the logout, which drops the socket; the event is addressed to this one
        // connection.
        const QString socket = m_channel->socket()->id();
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);

        // A QCoro task starts running when it is called, so the logout has already reached its
        // first suspension when the event is posted. Awaiting it here would send the event only
        // after the end.
        QCoro::Task<> logout = logoutApp();
        server().call("POST", u"/__test/live/emit"_s,
                      QJsonObject{{"event", "chat:message"},
                                  {"args", QJsonArray{chatMessage(id)}},
                                  {"socket", socket}});
        QVERIFY_TASK(std::move(logout));
        settle();

        QVERIFY(!m_channel->isRunning());
        for (const QString &table : {u"chat_message"_s, u"conversation"_s, u"user"_s, u"notification"_s})
            QCOMPARE(rowCount(table), 0);
        QVERIFY(!QTASK_VALUE(SecureStore().read(u"token"_s)).has_value());
    }

    // Ana never opened a room or the media settings: her logout builds neither
    // room holder, which would load the media devices.
    void aLogoutBuildsNoRoomHolder()
    {
        // Static because the factories are handed to the locator and may be called after this
        // method has returned; a local counter would be gone by then.
        static int built = 0;
        auto &locator = ServiceLocator::instance();
        locator.registerLazySingleton<MediaSettingsBloc>([] {
            ++built;
            return std::make_shared<MediaSettingsBloc>(
                std::make_shared<UnavailableMediaDeviceSource>(u"none"_s));
        });
        locator.registerLazySingleton<LivekitBloc>([] {
            ++built;
            return std::make_shared<LivekitBloc>(nullptr, nullptr);
        });
        QVERIFY_TASK(logoutApp());
        settle();
        QCOMPARE(built, 0);
        QVERIFY(!QTASK_VALUE(SecureStore().read(u"token"_s)).has_value());
    }

    // The service answers slowly, so that the chat list and the friends are still
    // on their way when the logout begins.
    void loadsUnderWayAtTheLogoutWriteNothingAfterIt()
    {
        // Each answer is held back 400 ms, less than the 500 ms of settle(), so a load that
        // survived the logout would write its rows before they are counted.
        for (const QString &path : {u"/messages/users"_s, u"/friendship/all"_s})
            server().addFault({{"method", "GET"}, {"path", path}, {"delayMs", 400}, {"times", 1}});
        m_chats->watch();
        m_chats->fetch();
        m_friendships->load(true);
        // Makes sure both loads are really under way; otherwise the test could pass without any
        // overlap.
        QVERIFY(waitUntil(
            [this] { return m_chats->hasRunningHandlers() && m_friendships->hasRunningHandlers(); }));

        QVERIFY_TASK(logoutApp());
        settle();

        QVERIFY(!m_chats->hasRunningHandlers());
        QVERIFY(!m_friendships->hasRunningHandlers());
        for (const QString &table : {u"chat_message"_s, u"conversation"_s, u"friendship"_s, u"user"_s})
            QVERIFY2(rowCount(table) == 0, qPrintable(table));
        // The lists in memory must be empty as well, not only the tables behind them.
        QCOMPARE(m_chats->usersChats()->rowCount(), 0);
        QCOMPARE(m_friendships->friendshipsUsers()->rowCount(), 0);
    }

    // The profile answers late, so that the home's first load is still waiting
    // for it when the logout begins and ends.
    void aLogoutDuringTheHomesFirstLoadIsFinal()
    {
        server().addFault({{"method", "GET"}, {"path", "/user/info"}, {"delayMs", 1500}, {"times", 1}});
        // From here on the list holds only what the home and the logout ask for, which the final
        // count of 1 relies on.
        server().clearRequests();
        HomeBootstrap home;
        home.start();
        QVERIFY(waitUntil([this] { return m_session.requestCount(u"GET"_s, u"/user/info"_s) == 1; }));

        QVERIFY_TASK(logoutApp());
        // The limit leaves room for the 1500 ms delay: the home stays in Running until the late
        // profile is dealt with.
        QVERIFY(waitUntil([&home] { return home.progress() != HomeBootstrap::Running; }, 5000));
        settle();

        // An interrupted load ends as Failed, but without an alert, since the user left on
        // purpose.
        QCOMPARE(home.progress(), HomeBootstrap::Failed);
        QVERIFY(!Alerts::instance().isOpen());
        QVERIFY(!m_user->loadedUser());
        const QList<std::pair<const char *, StateHolderBase *>> holders = {
            {"chats", m_chats.get()},
            {"friendships", m_friendships.get()},
            {"notifications", m_notifications.get()},
            {"platform games", m_platformGames.get()},
            {"user", m_user.get()}};
        for (const auto &[name, holder] : holders)
            QVERIFY2(!holder->hasRunningHandlers(), name);
        for (const QString &table : cacheTables())
            QVERIFY2(rowCount(table) == 0, qPrintable(table));
        // The load asked the service for nothing after the profile.
        QCOMPARE(server().requests().size(), 1);
        QVERIFY(!QTASK_VALUE(SecureStore().read(u"token"_s)).has_value());
    }

    // The next sign-in is a session of its own: its home loads as usual.
    void theHomeLoadsAgainAfterTheNextSignIn()
    {
        HomeBootstrap home;
        home.start();
        QVERIFY(waitUntil([&home] { return home.progress() == HomeBootstrap::Succeeded; }, 10000));
        QVERIFY(waitUntil([this] { return m_user->loadedUser(); }));
        // Waited for separately, because the platform games may arrive after the home reports
        // success.
        QVERIFY(waitUntil([this] { return !m_platformGames->state().platformsGames.isEmpty(); }, 10000));
        QVERIFY_TASK(logoutApp());
    }

    // The match list on screen sees its tabs go when the logout resets the
    // holders. Were it to ask for its first page again, the leaving user's
    // page (held back here) would land after the cache was cleared and write
    // its matches, games and owners back: it asks for nothing while the
    // logout runs.
    void aPageThatAsksAgainDuringTheLogoutWritesNothingAfterIt()
    {
        MatchesPageController page(*m_matches, nullptr);
        QVERIFY(waitUntil([&page] { return page.body() == MatchesPageController::Cards; }, 10000));
        // Proves that the page did write to the cache, so the zero counts after the logout mean
        // something.
        QVERIFY(rowCount(u"match"_s) > 0);
        // Set after the first page has loaded, so it would hit only a second request. With 300 ms
        // against the 500 ms of settle(), such an answer would land before the checks.
        server().addFault(
            {{"method", "GET"}, {"path", "/match/player-matches"}, {"delayMs", 300}, {"times", 1}});
        server().clearRequests();

        QVERIFY_TASK(logoutApp());
        settle();
        // The fault is expected to be still unused, as no request should have come; left in place
        // it would delay a page in a later test.
        server().clearFaults();

        for (const QString &table : cacheTables())
            QVERIFY2(rowCount(table) == 0, qPrintable(table));
        QVERIFY(!m_matches->hasRunningHandlers());
        QCOMPARE(page.matches()->rowCount(), 0);
        QCOMPARE(m_session.requestCount(u"GET"_s, u"/match/player-matches"_s), 0);
    }

    // The profile save is still on its way when the user logs out and the next
    // one signs in: its answer reaches neither that user's holders nor the cache.
    void aProfileSaveAnsweredAfterTheLogoutWritesNothingOfTheUserWhoLeft()
    {
        const QJsonObject data = server().data();
        const QString ana = userIdOf(data, u"ana"_s);
        const QString bruno = userIdOf(data, u"bruno"_s);
        ProfileEditor editor;
        QVERIFY(waitUntil([&editor] { return editor.status() == ProfileEditor::Loaded; }));
        // The user holder must have ana before the save starts, so that the later change to bruno
        // is a real one.
        QVERIFY(waitUntil([this, &ana] { return m_user->userId() == ana; }));
        server().addFault({{"method", "PUT"}, {"path", "/user/update"}, {"delayMs", 1500}, {"times", 1}});
        server().clearRequests();
        Toasts::instance().clear();
        editor.submit(u"Ana Torres"_s, u"ana"_s, u"ana@quorvane.test"_s, 1);
        // Logging out only once the service has the request guarantees that an answer is on its
        // way.
        QVERIFY(waitUntil([this] { return m_session.requestCount(u"PUT"_s, u"/user/update"_s) == 1; }));

        QVERIFY_TASK(logoutApp());
        m_session.signIn(u"bruno"_s);
        // Puts bruno into the holder directly from the service, without a home load. Ana's late
        // answer could now overwrite him, which is what the checks below look for.
        m_user->add(UpdateData{{}, QTASK_VALUE(UserService().getUserInfo())});
        QVERIFY(waitUntil([this, &bruno] { return m_user->userId() == bruno; }));
        // The editor stays busy until the answer held back for 1500 ms has come, so the checks run
        // after it and not before.
        QVERIFY(waitUntil([&editor] { return !editor.busy(); }, 5000));
        settle();

        QCOMPARE(m_user->userId(), bruno);
        // Counted by id, because bruno's own row may be in the table.
        QCOMPARE(rowsWithId(u"user"_s, ana), 0);
        QCOMPARE(toastTexts(), QStringList());
        QVERIFY(!Alerts::instance().isOpen());
        // Ends bruno's session, so that init() signs ana in from a signed-out state.
        QVERIFY_TASK(logoutApp());
    }

    void aLogoutWhileTheChannelStartsLeavesItStopped()
    {
        // Not waited for, unlike startConnected(): the logout has to overtake a start that is
        // still in progress.
        m_channel->start();
        QVERIFY_TASK(logoutApp());
        settle();

        QVERIFY(!m_channel->isRunning());
        QVERIFY(!m_channel->socket());
        QCOMPARE(connectsInLiveLog(), 0);
    }

    // Runs last: it drops a table of the cache. The person stays signed in
    // and is told so; the live channel runs again and "/" loads the home.
    void aFailingClearKeepsTheSessionSignedIn()
    {
        QVERIFY(startConnected());
        Toasts::instance().clear();
        // Makes the clear fail inside the database itself. The table is not created again, so no
        // test that needs it can follow.
        QVERIFY_TASK(RepositoryManager::instance().database().connection()->write(
            SqlStatement{u"DROP TABLE \"game\""_s, {}}, {}));

        SessionFace session;
        // Set up before logout() is called, so the signal cannot be missed.
        QSignalSpy failed(&session, &SessionFace::logoutFailed);
        session.logout();
        QVERIFY(session.loggingOut());
        QVERIFY(failed.wait(10000));
        QVERIFY(!session.loggingOut());
        QVERIFY(loggedFailure(u"no such table: game"_s));
        const QString told = TranslationProvider::instance().text(u"HEADER.LOGOUT_FAILED"_s);
        // An unknown key would come back as the key itself; this makes sure that the toast
        // compared below carries a real text.
        QVERIFY(told != u"HEADER.LOGOUT_FAILED"_s);
        QCOMPARE(errorToastTexts(), QStringList{told});
        QCOMPARE(QTASK_VALUE(SecureStore().read(u"token"_s)),
                 std::optional(QString::fromLatin1(m_session.token())));
        // The user row written by fillCache() is still there: the failed clear has not left the
        // cache half emptied.
        QCOMPARE(rowCount(u"user"_s), 1);

        QVERIFY(
            waitUntil([this] { return m_channel->socket() && m_channel->socket()->isConnected(); }, 10000));
        // One connection from startConnected() and one from the restart after the failure; a count
        // of 1 would mean that the channel never reconnected.
        QCOMPARE(connectsInLiveLog(), 2);
        Router &router = ServiceLocator::instance().get<Router>();
        QVERIFY(waitUntil([&router] { return router.location() == u"/home-user"_s; }));
    }
};

// Runs without a GUI application. The .moc include below is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestLogout)
#include "tst_logout.moc"
