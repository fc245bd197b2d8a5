#include "api/auth_service.h"
#include "api/friendship_service.h"
#include "api/games_service.h"
#include "api/http_request_logger.h"
#include "api/mail_service.h"
#include "api/match_service.h"
#include "api/messages_service.h"
#include "api/notifications_service.h"
#include "api/rawg_service.h"
#include "api/reports_service.h"
#include "api/user_service.h"
#include "api_test_support.h"
#include "core/debug_output.h"
#include "peers/raw_http_server.h"
#include "peers/wait_until.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace ApiTestSupport;
using namespace std::chrono_literals;

namespace {

// One operation of one service: its run with the given limits, which gives
// the client's request log once the call ended, and the limits its service
// has when made without any.
struct Call {
    std::function<QStringList(HttpClientOptions)> run;
    std::function<HttpClientOptions()> defaults;
};

template <typename Service, typename Operation> Call call(Operation operation)
{
    const auto run = [operation](HttpClientOptions options) {
        const Service service(options);
        failureOf(operation(service));
        QStringList lines;
        for (const LogEntry &entry : service.httpClient().requestLogger()->log().history())
            lines.append(entry.message);
        return lines;
    };
    return {run, [] { return Service().httpClient().options(); }};
}

const HttpClientOptions shortLimits{300ms, 300ms, 300ms};

} // namespace

// Every REST operation against a loopback peer that accepts and never answers:
// each one ends in the client's time-out failure instead of waiting for ever.
class TestServiceLimits : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_files;
    RawHttpServer m_peer;
    QList<std::pair<QString, Call>> m_rows;
    DebugOutput::Sink m_previousSink;

    QString picture() const
    {
        const QString path = m_files.filePath(QStringLiteral("shot.png"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(3000, 'p'));
        return path;
    }

    void buildRows()
    {
        const QString file = picture();
        const QString id = QStringLiteral("m1");
        const BlockMatchUserDto block{id, QStringLiteral("u2")};
        const Moment moment = *Moment::parse(QStringLiteral("2024-05-01T10:00:00Z"));
        const EditMatchModel edit{QStringLiteral("t"), QStringLiteral("d"), moment};
        m_rows = {
            {QStringLiteral("login"), call<AuthService>([](const AuthService &s) {
                 return s.login(QStringLiteral("ana"), QStringLiteral("p"));
             })},
            {QStringLiteral("register"), call<AuthService>([](const AuthService &s) {
                 return s.registerUser({QStringLiteral("A"),
                                        QStringLiteral("ana"),
                                        QStringLiteral("a@b.c"),
                                        QStringLiteral("p"),
                                        {4}});
             })},
            {QStringLiteral("verify"), call<AuthService>([](const AuthService &s) {
                 return s.verifyUser(QStringLiteral("ana"), QStringLiteral("a@b.c"));
             })},
            {QStringLiteral("new password"), call<AuthService>([](const AuthService &s) {
                 return s.updatePassword({{QStringLiteral("password"), QStringLiteral("p")}},
                                         QStringLiteral("t"));
             })},
            {QStringLiteral("restore password"), call<MailService>([](const MailService &s) {
                 return s.restorePassword(QStringLiteral("a@b.c"));
             })},

            {QStringLiteral("user info"),
             call<UserService>([](const UserService &s) { return s.getUserInfo(); })},
            {QStringLiteral("user by id"),
             call<UserService>([id](const UserService &s) { return s.getUserInfoById(id); })},
            {QStringLiteral("users by ids"),
             call<UserService>([id](const UserService &s) { return s.getUsersInfoByIds({id}); })},
            {QStringLiteral("user search"),
             call<UserService>([](const UserService &s) { return s.searchUser(QStringLiteral("b")); })},
            {QStringLiteral("invite search"), call<UserService>([](const UserService &s) {
                 return s.searchUserToInvite(QStringLiteral("b"));
             })},
            {QStringLiteral("user get request"), call<UserService>([](const UserService &s) {
                 return s.userGetRequest(QStringLiteral("user/info"));
             })},
            {QStringLiteral("user by external token"), call<UserService>([](const UserService &s) {
                 return s.getUserInfoByExternalToken(QStringLiteral("t"));
             })},
            {QStringLiteral("user put request"), call<UserService>([](const UserService &s) {
                 return s.userPutRequest({{QStringLiteral("platforms"), QJsonArray{4}}});
             })},
            {QStringLiteral("update user"), call<UserService>([](const UserService &s) {
                 return s.updateUser({QStringLiteral("A"), QStringLiteral("ana"), QStringLiteral("a@b.c"),
                                      UserAvailability::everyone});
             })},
            {QStringLiteral("profile picture"),
             call<UserService>([file](const UserService &s) { return s.updateProfilePicture(file, {}); })},
            {QStringLiteral("delete account"),
             call<UserService>([](const UserService &s) { return s.deleteUser(QStringLiteral("p")); })},

            {QStringLiteral("match"),
             call<MatchService>([id](const MatchService &s) { return s.getMatch(id); })},
            {QStringLiteral("join"), call<MatchService>([id](const MatchService &s) { return s.join(id); })},
            {QStringLiteral("match sync"),
             call<MatchService>([moment](const MatchService &s) { return s.syncFromDate(moment); })},
            {QStringLiteral("player matches"),
             call<MatchService>([](const MatchService &s) { return s.getMatches({}); })},
            {QStringLiteral("matches of a game"), call<MatchService>([](const MatchService &s) {
                 return s.getMatchesByPlatformAndGame(QStringLiteral("g1"), PlatformId::playstation4, 0);
             })},
            {QStringLiteral("platforms with games"),
             call<MatchService>([](const MatchService &s) { return s.getPlatformsWithGameMatches(); })},
            {QStringLiteral("recommendations"),
             call<MatchService>([](const MatchService &s) { return s.getGamesRecomendations(4); })},
            {QStringLiteral("match get request"), call<MatchService>([](const MatchService &s) {
                 return s.matchGetRequest(QStringLiteral("latest-games/4"));
             })},
            {QStringLiteral("create match"), call<MatchService>([](const MatchService &s) {
                 return s.matchPostRequest({{QStringLiteral("title"), QStringLiteral("t")}});
             })},
            {QStringLiteral("update match"),
             call<MatchService>([id, edit](const MatchService &s) { return s.updateMatch(id, edit); })},
            {QStringLiteral("block"),
             call<MatchService>([block](const MatchService &s) { return s.blockUserFromMatch(block); })},
            {QStringLiteral("unblock"),
             call<MatchService>([block](const MatchService &s) { return s.unblockUserFromMatch(block); })},
            {QStringLiteral("cancel match"),
             call<MatchService>([id](const MatchService &s) { return s.cancellMatch(id); })},
            {QStringLiteral("room token"), call<MatchService>([id](const MatchService &s) {
                 return s.getTokenForLiveMatchRoom({id, true, true});
             })},
            {QStringLiteral("setup key"),
             call<MatchService>([id](const MatchService &s) { return s.getNetbirdKey(id); })},

            {QStringLiteral("game by id"), call<GamesService>([](const GamesService &s) {
                 return s.getGameInfoById(QStringLiteral("g1"));
             })},
            {QStringLiteral("games by ids"), call<GamesService>([](const GamesService &s) {
                 return s.getGamesByIds({QStringLiteral("g1")});
             })},
            {QStringLiteral("game search"), call<RawgService>([](const RawgService &s) {
                 return s.searchGames(QStringLiteral("portal"), QStringLiteral("4"));
             })},
            {QStringLiteral("platform games of the database"),
             call<RawgService>([](const RawgService &s) { return s.getPlatformGames(QStringLiteral("4")); })},

            {QStringLiteral("friendships"),
             call<FriendshipService>([](const FriendshipService &s) { return s.getAllFriendships(1); })},
            {QStringLiteral("friendship by id"), call<FriendshipService>([](const FriendshipService &s) {
                 return s.getFriendshipById(QStringLiteral("f1"));
             })},
            {QStringLiteral("friendships by ids"), call<FriendshipService>([](const FriendshipService &s) {
                 return s.getFriendshipsByIds({QStringLiteral("f1")});
             })},
            {QStringLiteral("friendship with user"), call<FriendshipService>([](const FriendshipService &s) {
                 return s.getFriendwhipWithUser(QStringLiteral("u2"));
             })},

            {QStringLiteral("notifications"), call<NotificationsService>([](const NotificationsService &s) {
                 return s.getUserNotifications(std::nullopt);
             })},

            {QStringLiteral("message sync"),
             call<MessagesService>([moment](const MessagesService &s) { return s.syncFromDate(moment); })},
            {QStringLiteral("chats"),
             call<MessagesService>([](const MessagesService &s) { return s.getUsersChats(0); })},
            {QStringLiteral("match messages"), call<MessagesService>([id](const MessagesService &s) {
                 return s.getMatchMessages(id, std::nullopt);
             })},
            {QStringLiteral("chat messages"), call<MessagesService>([](const MessagesService &s) {
                 return s.getUserChatMessages(QStringLiteral("f1"), std::nullopt);
             })},

            {QStringLiteral("user report"), call<ReportsService>([file](const ReportsService &s) {
                 return s.createReport(
                     {ReportType::spam, QStringLiteral("u2"), QStringLiteral("words"), file});
             })},
            {QStringLiteral("problem report"), call<ReportsService>([](const ReportsService &s) {
                 return s.createBugReport({BugReportType::other,
                                           QStringLiteral("it froze"),
                                           {QStringLiteral("shot.png"), QByteArray(100, 'x')}});
             })},
        };
    }

private slots:
    void initTestCase()
    {
        useTestIdentity("tst_service_limits");
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        m_previousSink = DebugOutput::setSink([](const QString &) {});
        QVERIFY(m_files.isValid());
        QVERIFY(m_peer.listen());
        m_peer.setSilent(true);
        configureFor(m_peer.baseUrl());
        await(SecureStore().write(QStringLiteral("token"), QStringLiteral("t")));
        buildRows();
    }

    void cleanupTestCase() { DebugOutput::setSink(m_previousSink); }

    void aSilentServiceEndsEveryOperationInATimeOut_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < m_rows.size(); ++i)
            QTest::newRow(qPrintable(m_rows[i].first)) << i;
    }

    void aSilentServiceEndsEveryOperationInATimeOut()
    {
        QFETCH(int, row);
        const HttpClientOptions defaults = m_rows[row].second.defaults();
        for (const std::chrono::milliseconds limit :
             {defaults.connectTimeout, defaults.sendTimeout, defaults.receiveTimeout})
            QVERIFY(limit > 0ms && limit <= 15s);
        QVERIFY(defaults.maxReplyBytes > 0 && defaults.maxReplyBytes <= 16 * 1024 * 1024);
        const qsizetype before = m_peer.received().size();
        const QStringList log = m_rows[row].second.run(shortLimits);
        // The peer takes the connection on its own turn of the event loop, which
        // on a loaded machine can come after the client has given up.
        QVERIFY(waitUntil([this, before] { return m_peer.received().size() > before; }));
        static const QRegularExpression timeOut(
            QStringLiteral("^<-- ERROR \\[(connection|send|receive)Timeout\\]"));
        QVERIFY2(!log.filter(timeOut).isEmpty(), qPrintable(log.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestServiceLimits)
#include "tst_service_limits.moc"
