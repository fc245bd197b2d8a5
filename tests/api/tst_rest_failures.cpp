/*
 * Drives the REST services against planned faults, a port nobody listens on and raw loopback
 * peers, and pins down which error type, message and log entry comes out of each. A test usually
 * queues a fault for one path, makes the service call through failureOf or await, then inspects
 * the error and what the shared debug list, report sink and logger histories recorded. Those
 * recorders outlive a single test, so init empties them and restores the service address and
 * session first. Tests that redirect the address can therefore leave it changed.
 */
#include "api/failed_request_reporter.h"
#include "api/friendship_service.h"
#include "api/games_service.h"
#include "api/http_request_logger.h"
#include "api/live_channel_logger.h"
#include "api/match_service.h"
#include "api/messages_service.h"
#include "api/notifications_service.h"
#include "api/rawg_service.h"
#include "api/reports_service.h"
#include "api/user_service.h"
#include "api_test_support.h"
#include "core/debug_output.h"
#include "core/routing_logger.h"
#include "peers/raw_http_server.h"

#include <QDir>
#include <QTcpServer>

using namespace ApiTestSupport;

namespace {

// Error reporting's place in these tests: it keeps what would be sent.
struct RecordingSink : FailedRequestSink {
    // Kept in arrival order and emptied by init, so a test can check both the count and the first
    // entry.
    QList<FailedRequestReport> reports;
    void sendFailedRequest(const FailedRequestReport &report) override { reports.append(report); }
};

QString closedPortUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

// Builds one planned reply for a path. With times at 1 it serves a single request, which lets a
// test queue a second, different reply for the same path after the first has been used, as the 409
// and then 200 for /user/update do.
QJsonObject fault(const QString &path, int status, const QJsonValue &body)
{
    return {{QStringLiteral("path"), path},
            {QStringLiteral("status"), status},
            {QStringLiteral("body"), body},
            {QStringLiteral("times"), 1}};
}

// A match reply complete enough to be parsed, for the case where a call has to succeed. Only the
// id varies; a field dropped here could turn that success into a parse failure.
QJsonObject matchJson(const QString &id)
{
    return {{QStringLiteral("_id"), id},
            {QStringLiteral("game"), QStringLiteral("g1")},
            {QStringLiteral("platform"), 4},
            {QStringLiteral("date"), QStringLiteral("2030-01-01T10:00:00.000Z")},
            {QStringLiteral("user"), QStringLiteral("u1")},
            {QStringLiteral("inviteds"), QJsonArray()},
            {QStringLiteral("title"), QStringLiteral("t")},
            {QStringLiteral("description"), QStringLiteral("d")},
            {QStringLiteral("duration"), 30},
            {QStringLiteral("joined"), QJsonArray()},
            {QStringLiteral("private"), false},
            {QStringLiteral("createdAt"), QStringLiteral("2029-01-01T10:00:00.000Z")},
            {QStringLiteral("lanEnabled"), false},
            {QStringLiteral("blockedUsers"), QJsonArray()}};
}

} // namespace

// Failure shapes of the REST operations: planned failures of the stand-in,
// an unreachable service, replies of the wrong shape and bare loopback peers.
class TestRestFailures : public QObject {
    Q_OBJECT

private:
    DevserverProcess m_server;
    // Filled by the lambda installed in initTestCase and emptied before each test.
    QStringList m_debug;
    // Shared with FailedRequestReporter, so the tests can read the reports that the reporter hands
    // over.
    std::shared_ptr<RecordingSink> m_sink;

    // Matches on the start of a line only, so a test can fix the label and error kind without
    // repeating the body text that follows.
    bool debugHas(const QString &start) const
    {
        return std::any_of(m_debug.cbegin(), m_debug.cend(),
                           [&](const QString &line) { return line.startsWith(start); });
    }

private slots:
    void initTestCase()
    {
        useTestIdentity("tst_rest_failures");
        // A skip in initTestCase skips the test functions as well, so without the session bus the
        // run ends as skipped and not as failed.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
        // The lambda captures this, so it must be removed again before the test object goes away;
        // cleanupTestCase does that.
        DebugOutput::setSink([this](const QString &line) { m_debug.append(line); });
        m_sink = std::make_shared<RecordingSink>();
        FailedRequestReporter::setSink(m_sink);
    }

    void cleanupTestCase()
    {
        // Drops the lambda that points into this object and the reporter's hold on the sink, so
        // nothing logged later reaches either of them.
        DebugOutput::setSink({});
        FailedRequestReporter::setSink(nullptr);
    }

    // Runs before each test and each data row. The address is set again because some tests point
    // it at a closed port or a raw peer, and the token is stored again because others remove or
    // overwrite it.
    void init()
    {
        configureFor(m_server.baseUrl());
        // Comes before the session is stored, so a reply left unused by the previous test cannot
        // be served during that step.
        m_server.clearFaults();
        storeSessionOf(m_server, QStringLiteral("ana"), QStringLiteral("ana-demo-pass"));
        // Done after the session is stored, so that requests made for it do not count;
        // reportFailures relies on an empty request list at its start.
        m_server.clearRequests();
        m_debug.clear();
        m_sink->reports.clear();
        liveChannelLogger().clearHistory();
        routingLogger().clearHistory();
    }

    // On UserService a 500 is both reported to the sink and given a new message made of the status
    // and the reply body as compact JSON.
    void serverErrorOnUserServiceIsReportedAndRewritten()
    {
        const QJsonObject body{{QStringLiteral("message"), QStringLiteral("BOOM")}};
        m_server.addFault(fault(QStringLiteral("/user/info"), 500, body));
        // Held in a variable, unlike in most tests here, because the request log of this very
        // client is read after the call.
        const UserService service;
        const auto failure = as<HttpFailure>(failureOf(service.getUserInfo()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailure::Kind::badResponse);
        // The request logger runs before the error hook, so it wrote the client's own message.
        QVERIFY(service.httpClient().requestLogger()->log().history().last().message.contains(
            QStringLiteral("Message: Http status error [500]")));
        QCOMPARE(failure->status(), std::optional<int>(500));
        QCOMPARE(failure->message(), QStringLiteral("Backend Error [500]: {\"message\":\"BOOM\"}"));
        // Exactly one report is expected: the same failure must not be sent again on its way up to
        // the caller.
        QCOMPARE(m_sink->reports.size(), 1);
        QCOMPARE(m_sink->reports[0].status, 500);
        QCOMPARE(m_sink->reports[0].url, m_server.baseUrl() + QStringLiteral("/user/info"));
        QVERIFY(debugHas(
            QStringLiteral("Error getting user info HttpFailure [badResponse]: Backend Error [500]")));
    }

    // The counterpart for MatchService: the same 500 body leaves no trace in the message, which
    // stays the client's own text, and no report is sent. Adding the reporting hook to this
    // service would break both checks.
    void serverErrorOnMatchServiceKeepsTheClientMessage()
    {
        m_server.addFault(fault(QStringLiteral("/match/player-games-platforms"), 500,
                                QJsonObject{{QStringLiteral("message"), QStringLiteral("BOOM")}}));
        const auto failure = as<HttpFailure>(failureOf(MatchService().getPlatformsWithGameMatches()));
        QVERIFY(failure);
        QCOMPARE(failure->status(), std::optional<int>(500));
        QCOMPARE(failure->message(), QStringLiteral("Http status error [500]"));
        QVERIFY(m_sink->reports.isEmpty());
    }

    // A 404 still gets the rewritten message with its body, but the sink stays empty. Rewriting
    // and reporting therefore have different conditions: 404 meets the first only, 500 meets both.
    void clientErrorsAreNotReported()
    {
        m_server.addFault(fault(QStringLiteral("/user/info"), 404,
                                QJsonObject{{QStringLiteral("message"), QStringLiteral("NOPE")}}));
        const auto failure = as<HttpFailure>(failureOf(UserService().getUserInfo()));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("Backend Error [404]: {\"message\":\"NOPE\"}"));
        QVERIFY(m_sink->reports.isEmpty());
    }

    // Each row gives a 200 reply whose JSON type does not fit the call. The operation number
    // selects the service call in the test's switch: 0 profile, 1 single match, 2 match messages,
    // and 3 notifications through the default branch. Empty containers are enough, since an empty
    // array is still no match and an empty object is still no list.
    void wrongShapesAreTypeErrors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<int>("operation");
        QTest::newRow("array for the profile")
            << QStringLiteral("/user/info") << QJsonValue(QJsonArray{1}) << 0;
        QTest::newRow("text for the profile")
            << QStringLiteral("/user/info") << QJsonValue(QStringLiteral("hello")) << 0;
        QTest::newRow("array for a match")
            << QStringLiteral("/match/info/x") << QJsonValue(QJsonArray()) << 1;
        QTest::newRow("object for match messages")
            << QStringLiteral("/messages/match") << QJsonValue(QJsonObject()) << 2;
        QTest::newRow("object for notifications")
            << QStringLiteral("/notifications") << QJsonValue(QJsonObject()) << 3;
    }

    void wrongShapesAreTypeErrors()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, reply);
        QFETCH(int, operation);
        // Only the text row holds a JSON string. It goes out as a raw text/plain body, so the
        // client gets the bare word hello and not a quoted JSON string.
        if (reply.isString())
            m_server.addFault({{QStringLiteral("path"), path},
                               {QStringLiteral("status"), 200},
                               {QStringLiteral("rawBody"), reply.toString()},
                               {QStringLiteral("contentType"), QStringLiteral("text/plain")}});
        else
            m_server.addFault(fault(path, 200, reply));
        // Declared outside the switch so that one check covers all the operations and can print
        // the actual error when the type is wrong.
        std::exception_ptr error;
        switch (operation) {
        case 0:
            error = failureOf(UserService().getUserInfo());
            break;
        case 1:
            error = failureOf(MatchService().getMatch(QStringLiteral("x")));
            break;
        case 2:
            error = failureOf(MessagesService().getMatchMessages(QStringLiteral("x"), std::nullopt));
            break;
        default:
            error = failureOf(NotificationsService().getUserNotifications(std::nullopt));
            break;
        }
        // A wrong shape must surface as TypeError even though the HTTP status was 200; the
        // description is printed if another type arrives.
        QVERIFY2(as<TypeError>(error), qPrintable(describeError(error)));
    }

    // Callers of updateUser get a map to read, not an HttpFailure. A refusal by the service keeps
    // its message, here EMAIL_IN_USE, while an unreadable reply and an unreachable service both
    // end as NETWORK_ERROR.
    void userUpdateThrowsTheServiceMap()
    {
        m_server.addFault(fault(QStringLiteral("/user/update"), 409,
                                QJsonObject{{QStringLiteral("message"), QStringLiteral("EMAIL_IN_USE")}}));
        const UpdateUser update{QStringLiteral("A"), QStringLiteral("ana"),
                                QStringLiteral("bruno@quorvane.test"), UserAvailability::everyone};
        const auto refused = as<MapError>(failureOf(UserService().updateUser(update)));
        QVERIFY(refused);
        QCOMPARE(refused->map(), (QVariantMap{{QStringLiteral("message"), QStringLiteral("EMAIL_IN_USE")}}));
        // The status says success but the user object holds nothing except a name, so the failure
        // comes from reading the reply.
        m_server.addFault(fault(QStringLiteral("/user/update"), 200,
                                QJsonObject{{QStringLiteral("name"), QStringLiteral("only")}}));
        const auto unreadable = as<MapError>(failureOf(UserService().updateUser(update)));
        QVERIFY(unreadable);
        QCOMPARE(unreadable->map(),
                 (QVariantMap{{QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}}));
        // From here to the end of the test the address points at the closed port; init puts it
        // back for the next one.
        configureFor(closedPortUrl());
        const auto unreachable = as<MapError>(failureOf(UserService().updateUser(update)));
        QVERIFY(unreachable);
        QCOMPARE(unreachable->map(),
                 (QVariantMap{{QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}}));
    }

    // Both calls pass the HttpFailure on and also write to the live channel logger, one entry
    // each, which gives the 2 below. The lower-level userPutRequest thus differs from updateUser
    // on the same path: it throws the HTTP error itself, not a map.
    void userRequestFailuresAreLoggedOnTheLiveChannelLogger()
    {
        m_server.addFault(fault(QStringLiteral("/user/search/x"), 500, QJsonObject()));
        QVERIFY(as<HttpFailure>(failureOf(UserService().searchUser(QStringLiteral("x")))));
        m_server.addFault(fault(QStringLiteral("/user/update"), 400, QJsonObject()));
        QVERIFY(as<HttpFailure>(failureOf(UserService().userPutRequest({}))));
        QCOMPARE(liveChannelLogger().history().size(), 2);
        QCOMPARE(liveChannelLogger().history()[0].level, LogLevel::error);
    }

    // Covers two calls that write a debug line and then let the HttpFailure through. The upload
    // line starts directly with the error text, while the getMatches line starts with the name of
    // the method.
    void failuresPassedOnAfterADebugLine()
    {
        m_server.addFault(fault(QStringLiteral("/user/update-img"), 413,
                                QJsonObject{{QStringLiteral("message"), QStringLiteral("TOO_BIG")}}));
        // The process id in the name keeps parallel runs from sharing one file: process 4321 uses
        // quorvane-upload-4321.png.
        const QString path = QDir::temp().filePath(
            QStringLiteral("quorvane-upload-%1.png").arg(QCoreApplication::applicationPid()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        // Closing flushes the three bytes to disk before the upload opens the path by itself.
        file.close();
        QVERIFY(as<HttpFailure>(failureOf(UserService().updateProfilePicture(path, {}))));
        QFile::remove(path);
        QVERIFY(debugHas(QStringLiteral("HttpFailure [badResponse]: Backend Error [413]")));
        m_server.addFault(fault(QStringLiteral("/match/player-matches"), 500, QJsonObject()));
        QVERIFY(as<HttpFailure>(failureOf(MatchService().getMatches({}))));
        QVERIFY(debugHas(QStringLiteral("Error in MatchService.getMatches: HttpFailure [badResponse]")));
    }

    // These request helpers return a map on failure and do not throw, hence await in place of
    // failureOf.
    void matchRequestsGiveTheirFailureMaps()
    {
        const QJsonObject fixed{{QStringLiteral("error"), true},
                                {QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}};
        m_server.addFault(fault(QStringLiteral("/match/create"), 500, QJsonObject()));
        QCOMPARE(await(MatchService().matchPostRequest({})), fixed);
        // A 201 carrying an array counts as a failure too: the status alone is not enough, the
        // reply has to be an object.
        m_server.addFault(fault(QStringLiteral("/match/create"), 201, QJsonArray()));
        QCOMPARE(await(MatchService().matchPostRequest({})), fixed);
        // The service's own message is dropped here. TITLE_REQUIRED comes back as NETWORK_ERROR,
        // unlike in updateUser, which keeps it.
        m_server.addFault(fault(QStringLiteral("/match/create"), 400,
                                QJsonObject{{QStringLiteral("message"), QStringLiteral("TITLE_REQUIRED")}}));
        QCOMPARE(await(MatchService().matchPostRequest({})), fixed);
        configureFor(closedPortUrl());
        // The GET helper's map has the same keys but another type under error: a text where the
        // POST map has true. Code that tests error as a boolean would treat the two differently.
        QCOMPARE(await(MatchService().matchGetRequest(QStringLiteral("latest-games/4"))),
                 QJsonValue(QJsonObject{{QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")},
                                        {QStringLiteral("error"), QStringLiteral("Network error")}}));
        // The closed port is still configured, yet the caller sees a TypeError and not an
        // HttpFailure.
        QVERIFY(as<TypeError>(failureOf(GamesService::getRecomendations(4))));
    }

    // getGamesMatchesByPlatform loses the HTTP type: the caller gets a plain Exception whose
    // message is the whole printed form of the original failure. Status and kind are then
    // available only as text, so code that looks for HttpFailure will not match it.
    void workerFailureIsAPlainException()
    {
        m_server.addFault(fault(QStringLiteral("/match/platform"), 500, QJsonObject()));
        const std::exception_ptr error = failureOf(MatchService().getGamesMatchesByPlatform(1, 187));
        QVERIFY(!as<HttpFailure>(error));
        const auto failure = as<Exception>(error);
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("HttpFailure [badResponse]: Http status error [500]"));
    }

    // Failures of these match calls go to the routing logger, whether the service refused the
    // request or its reply could not be read.
    void blockAndRoomFailuresAreLoggedOnTheRoutingLogger()
    {
        m_server.addFault(fault(QStringLiteral("/match/block"), 403,
                                QJsonObject{{QStringLiteral("message"), QStringLiteral("NOT_MATCH_OWNER")}}));
        QVERIFY(as<HttpFailure>(
            failureOf(MatchService().blockUserFromMatch({QStringLiteral("m"), QStringLiteral("u")}))));
        // The status is a success, but the token is the number 5 where a text is needed, so the
        // call ends in a TypeError.
        m_server.addFault(
            fault(QStringLiteral("/match/join-live-room"), 201, QJsonObject{{QStringLiteral("token"), 5}}));
        QVERIFY(as<TypeError>(
            failureOf(MatchService().getTokenForLiveMatchRoom({QStringLiteral("m"), true, true}))));
        // One entry for the refused block and one for the unreadable token; the list starts empty
        // thanks to init.
        QCOMPARE(routingLogger().history().size(), 2);
        QCOMPARE(routingLogger().history()[1].level, LogLevel::error);
        m_server.addFault(fault(QStringLiteral("/match/unblock"), 200, matchJson(QStringLiteral("m1"))));
        QCOMPARE(await(MatchService().unblockUserFromMatch({QStringLiteral("m1"), QStringLiteral("u")})).id,
                 QStringLiteral("m1"));
        // A successful unblock is logged as well, at debug level, so the size of this history does
        // not count errors alone.
        QCOMPARE(routingLogger().history().last().level, LogLevel::debug);
    }

    // Rows for the places where getNetbirdKey looks for a key. An empty key column means that no
    // key is expected.
    void setupKeyCandidates_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QString>("key");
        QTest::newRow("top level") << 200
                                   << QJsonValue(
                                          QJsonObject{{QStringLiteral("setupKey"), QStringLiteral("k1")}})
                                   << QStringLiteral("k1");
        // The empty top-level key must not win: the search goes on into the match object and finds
        // k2.
        QTest::newRow("inside match")
            << 200
            << QJsonValue(QJsonObject{{QStringLiteral("setupKey"), QString()},
                                      {QStringLiteral("match"),
                                       QJsonObject{{QStringLiteral("setupKey"), QStringLiteral("k2")}}}})
            << QStringLiteral("k2");
        QTest::newRow("netbird key only")
            << 200 << QJsonValue(QJsonObject{{QStringLiteral("netbirdSetupKey"), QStringLiteral("k3")}})
            << QStringLiteral("k3");
        // A number is not converted to text, so 5 gives no key instead of "5".
        QTest::newRow("number") << 200 << QJsonValue(QJsonObject{{QStringLiteral("setupKey"), 5}})
                                << QString();
        // A match that is not an object must be passed over without an error.
        QTest::newRow("match is text")
            << 200 << QJsonValue(QJsonObject{{QStringLiteral("match"), QStringLiteral("x")}}) << QString();
        QTest::newRow("array") << 200 << QJsonValue(QJsonArray()) << QString();
        QTest::newRow("not found") << 404
                                   << QJsonValue(QJsonObject{
                                          {QStringLiteral("message"), QStringLiteral("MATCH_NOT_FOUND")}})
                                   << QString();
    }

    // A missing key is an empty optional and not an error, even for the 404 row, which is why the
    // call is awaited directly.
    void setupKeyCandidates()
    {
        QFETCH(int, status);
        QFETCH(QJsonValue, reply);
        QFETCH(QString, key);
        m_server.addFault(fault(QStringLiteral("/match/netbird-key/m1"), status, reply));
        const std::optional<QString> found = await(MatchService().getNetbirdKey(QStringLiteral("m1")));
        QCOMPARE(found, key.isEmpty() ? std::nullopt : std::optional<QString>(key));
        // Either line will do, because the rows without a key cover both a 200 reply with nothing
        // usable in it and a failed request.
        if (!found)
            QVERIFY(debugHas(QStringLiteral("[getNetbirdKey] Could not find setupKey in response")) ||
                    debugHas(QStringLiteral("Error fetching netbird key: ")));
    }

    // getGameInfoById throws one fixed map whether the reply cannot be read or the service cannot
    // be reached, so callers cannot tell the two apart.
    void gameFailuresThrowTheFixedMap()
    {
        const QVariantMap fixed{{QStringLiteral("error"), true},
                                {QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}};
        // A game object without a slug, sent with status 200 so that reading it is what fails.
        QJsonObject noSlug{{QStringLiteral("_id"), QStringLiteral("g")},
                           {QStringLiteral("name"), QStringLiteral("n")},
                           {QStringLiteral("gameId"), 1},
                           {QStringLiteral("screenshots"), QJsonArray()},
                           {QStringLiteral("description"), QStringLiteral("d")},
                           {QStringLiteral("platforms"), QJsonArray{4}}};
        m_server.addFault(fault(QStringLiteral("/games/id/g"), 200, noSlug));
        const auto unreadable = as<MapError>(failureOf(GamesService().getGameInfoById(QStringLiteral("g"))));
        QVERIFY(unreadable);
        QCOMPARE(unreadable->map(), fixed);
        configureFor(closedPortUrl());
        const auto unreachable = as<MapError>(failureOf(GamesService().getGameInfoById(QStringLiteral("g"))));
        QVERIFY(unreachable);
        QCOMPARE(unreachable->map(), fixed);
        // With the closed port still set, an empty id list fails as an HttpFailure. So this method
        // does send a request for an empty list, and it does not turn the failure into the fixed
        // map.
        QVERIFY(as<HttpFailure>(failureOf(GamesService().getGamesByIds({}))));
    }

    // RawgService errors reach the caller unchanged in type; the first call leaves a debug line,
    // and the two together leave a single error entry on the live channel logger.
    void gameDatabaseFailuresArePassedOn()
    {
        m_server.addFault(
            fault(QStringLiteral("/api/games"), 200, QJsonObject{{QStringLiteral("count"), 0}}));
        QVERIFY(
            as<TypeError>(failureOf(RawgService().searchGames(QStringLiteral("x"), QStringLiteral("4")))));
        QVERIFY(debugHas(QStringLiteral("Error in RawgService.searchGame: TypeError")));
        // Takes a genuine page from the server and removes only its results, so the rest of the
        // reply stays well formed. The earlier fault for this path must already be used up, or it
        // would answer this request.
        QJsonObject page = m_server.call("GET", QStringLiteral("/api/games?key=k")).toObject();
        page.remove(QStringLiteral("results"));
        m_server.addFault(fault(QStringLiteral("/api/games"), 200, page));
        QVERIFY(failureOf(RawgService().getPlatformGames(QStringLiteral("4"))));
        QCOMPARE(liveChannelLogger().history().size(), 1);
        QCOMPARE(liveChannelLogger().history()[0].level, LogLevel::error);
    }

    // The same unreadable date is sent through two calls to show their different wrapping:
    // getFriendshipById passes the parse error on after a debug line, and getFriendwhipWithUser
    // puts it inside a plain Exception.
    void friendshipFailures()
    {
        const QJsonObject badDate{{QStringLiteral("createdAt"), QStringLiteral("yesterday")},
                                  {QStringLiteral("_id"), QStringLiteral("f")},
                                  {QStringLiteral("user1"), QStringLiteral("a")},
                                  {QStringLiteral("user2"), QStringLiteral("b")}};
        m_server.addFault(fault(QStringLiteral("/friendship/get"), 200, badDate));
        const std::exception_ptr byId = failureOf(FriendshipService().getFriendshipById(QStringLiteral("f")));
        QVERIFY(byId && !as<HttpFailure>(byId));
        // Looks for a whole line equal to the error's description, not just a matching start as
        // debugHas does.
        QVERIFY(m_debug.contains(describeError(byId)));
        m_server.addFault(fault(QStringLiteral("/friendship/with"), 200, badDate));
        const auto with =
            as<Exception>(failureOf(FriendshipService().getFriendwhipWithUser(QStringLiteral("b"))));
        QVERIFY(with);
        // Works because both replies hold the same bad date, so the second message is the first
        // description with the prefix "Exception: ".
        QCOMPARE(with->toString(), QStringLiteral("Exception: ") + describeError(byId));
        m_server.addFault(fault(QStringLiteral("/friendship/all"), 500, QJsonObject()));
        QVERIFY(as<HttpFailure>(failureOf(FriendshipService().getAllFriendships(1))));
        // An empty id list gives an empty result without an error, unlike getGamesByIds above.
        QVERIFY(await(FriendshipService().getFriendshipsByIds({})).isEmpty());
    }

    // syncFromDate changes its error according to the cause: a reply with an error status becomes
    // a plain Exception carrying just the service's message, while a lost connection stays an
    // HttpFailure.
    void messageFailureShapes()
    {
        m_server.addFault(fault(QStringLiteral("/messages/sync-from"), 401,
                                QJsonObject{{QStringLiteral("message"), QStringLiteral("MISSING_TOKEN")}}));
        const std::exception_ptr sync = failureOf(MessagesService().syncFromDate(Moment::now().toUtc()));
        QVERIFY(!as<HttpFailure>(sync));
        QCOMPARE(as<Exception>(sync)->message(), QStringLiteral("MISSING_TOKEN"));
        // Checked right after the sync call, so entries written by the later calls cannot disturb
        // the count.
        QCOMPARE(routingLogger().history().size(), 1);
        m_server.addFault(fault(QStringLiteral("/messages/users"), 200,
                                QJsonArray{QJsonObject{{QStringLiteral("_id"), QStringLiteral("c")}}}));
        // An entry holding nothing but an id ends in an ArgumentError, not the TypeError that
        // wrong shapes give in the tests above.
        QVERIFY(as<ArgumentError>(failureOf(MessagesService().getUsersChats(0))));
        m_server.addFault(fault(QStringLiteral("/messages/chat"), 500, QJsonObject()));
        const std::exception_ptr chat =
            failureOf(MessagesService().getUserChatMessages(QStringLiteral("f"), std::nullopt));
        QVERIFY(!as<HttpFailure>(chat) && as<Exception>(chat));
        configureFor(closedPortUrl());
        const auto offline =
            as<HttpFailure>(failureOf(MessagesService().syncFromDate(Moment::now().toUtc())));
        QVERIFY(offline);
        QCOMPARE(offline->kind(), HttpFailure::Kind::connectionError);
    }

    // Report creation can fail before sending, when the evidence file cannot be read, or after
    // sending, when the reply cannot be.
    void reportFailures()
    {
        QVERIFY(failureOf(
            ReportsService().createReport({ReportType::spam, QStringLiteral("u"), QStringLiteral("d"),
                                           QStringLiteral("/nonexistent/evidence.png")})));
        // The missing file must stop the call before anything goes out.
        QVERIFY(m_server.requests().isEmpty());
        QJsonObject answer{{QStringLiteral("type"), 1},
                           {QStringLiteral("user"), QStringLiteral("u")},
                           {QStringLiteral("description"), QStringLiteral("d")},
                           {QStringLiteral("media"), QStringLiteral("m")},
                           {QStringLiteral("date"), QStringLiteral("2024-01-01T00:00:00.000Z")},
                           {QStringLiteral("status"), 4},
                           {QStringLiteral("_id"), QStringLiteral("r")}};
        m_server.addFault(fault(QStringLiteral("/reports/create-bug-report"), 201, answer));
        const CreateBugReportDto dto{
            BugReportType::other, QStringLiteral("d"), {QStringLiteral("a.png"), QByteArray("png")}};
        QVERIFY(failureOf(ReportsService().createBugReport(dto)));
        // Adds the missing to field and replaces the number 4 under status with the text "0";
        // insert overwrites an existing key. The result is the reply for createReport, which must
        // reject it with a TypeError.
        answer.insert(QStringLiteral("to"), QStringLiteral("v"));
        answer.insert(QStringLiteral("status"), QStringLiteral("0"));
        m_server.addFault(fault(QStringLiteral("/reports/create"), 201, answer));
        const QString path = QDir::temp().filePath(
            QStringLiteral("quorvane-evidence-%1.png").arg(QCoreApplication::applicationPid()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        QVERIFY(as<TypeError>(failureOf(ReportsService().createReport(
            {ReportType::childAbuse, QStringLiteral("v"), QStringLiteral("d"), path}))));
        QFile::remove(path);
    }

    // With no stored token the requests still go out, and the header value is the scheme and one
    // trailing space. The raw peer shows the header bytes as they were sent.
    void withoutTokenTheHeaderIsBearerAlone()
    {
        await(SecureStore().remove(QStringLiteral("token")));
        RawHttpServer peer;
        QVERIFY(peer.listen());
        configureFor(peer.baseUrl());
        // The outcome is ignored on purpose; only the header that reached the peer matters.
        failureOf(UserService().getUserInfoById(QStringLiteral("someone")));
        QCOMPARE(peer.rawHeader("Authorization"), std::optional<QByteArray>("Bearer "));
        failureOf(MatchService().join(QStringLiteral("m")));
        QCOMPARE(peer.rawHeader("Authorization"), std::optional<QByteArray>("Bearer "));
    }

    // The service is created before the address and the token change, yet the request uses the new
    // values. Caching either one in the constructor would break this.
    void addressAndTokenAreReadAtEachCall()
    {
        const UserService service;
        RawHttpServer peer;
        QVERIFY(peer.listen());
        configureFor(peer.baseUrl());
        await(SecureStore().write(QStringLiteral("token"), QStringLiteral("later-token")));
        QVERIFY(failureOf(service.getUserInfoById(QStringLiteral("u"))));
        // One request only, so the failed call was not repeated.
        QCOMPARE(peer.received().size(), 1);
        QCOMPARE(peer.rawHeader("Authorization"), std::optional<QByteArray>("Bearer later-token"));
        QVERIFY(peer.received().last().startsWith("GET /user/info/u HTTP/1.1"));
    }

    // The peer takes the connection but never answers, so this test lasts as long as the profile
    // call's own time limit. The failure carries a fixed Spanish message and still names the
    // requested URL.
    void silentServiceEndsTheProfileCallAfterItsLimit()
    {
        RawHttpServer peer;
        QVERIFY(peer.listen());
        peer.setSilent(true);
        configureFor(peer.baseUrl());
        const auto failure = as<HttpFailure>(failureOf(UserService().getUserInfo()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailure::Kind::connectionTimeout);
        QCOMPARE(failure->message(), QStringLiteral("Conexión atascada al resolver red"));
        QCOMPARE(failure->request().url, QUrl(peer.baseUrl() + QStringLiteral("/user/info")));
        QVERIFY(debugHas(QStringLiteral(
            "Error getting user info HttpFailure [connectionTimeout]: Conexión atascada al resolver red")));
    }
};

// Runs the tests with an event loop but without a GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRestFailures)
#include "tst_rest_failures.moc"
