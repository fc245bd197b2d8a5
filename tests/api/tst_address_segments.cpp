/*
 * Sends awkward texts through the service operations that put a caller's string into an address,
 * and compares the request line that reaches a raw loopback peer with one built from a template.
 * The data method crosses operations() with texts() and passes on only an index, the text and the
 * expected line. The test method calls operations() again and picks the entry by that index, so
 * the list must come back in the same order on each call. An empty expected line means that the
 * operation has to refuse the text before anything is sent.
 */
#include "api/auth_service.h"
#include "api/friendship_service.h"
#include "api/games_service.h"
#include "api/match_service.h"
#include "api/messages_service.h"
#include "api/notifications_service.h"
#include "api/rawg_service.h"
#include "api/user_service.h"
#include "api_test_support.h"
#include "peers/raw_http_server.h"

using namespace ApiTestSupport;

namespace {

// Decides which encoded form of a text a row expects. The two differ for "." and "..": as whole
// path segments they would be resolved away as relative steps, while in a query value they are
// plain characters.
enum class Place { pathSegment, queryValue };

// One operation that puts a caller's id or text into its address. `target`
// is the request target expected on the wire, with "@" where the text goes.
struct Operation {
    QString name;
    // Runs the call to its end and gives its failure, or null when it succeeded. The request has
    // therefore reached the peer, or been refused, by the time this returns.
    std::function<std::exception_ptr(const QString &text)> call;
    QByteArray method;
    // Each "@" is replaced, so one text may appear twice, as in the match messages entry. A
    // literal at sign in the fixed part must be written as %40, or it would be taken for a
    // placeholder.
    QByteArray target;
    Place place;
    // The operation reports failures in its result instead of throwing.
    bool answersWithAMap = false;
};

// Brings a map-returning call into the same form as a throwing one: an empty map is success, any
// other becomes a generic exception. That exception is no ArgumentError, which is why such entries
// set answersWithAMap and skip the check of the exception's type.
std::exception_ptr mapOutcome(const QVariantMap &result)
{
    return result.isEmpty() ? nullptr : std::make_exception_ptr(Exception(QStringLiteral("map")));
}

// The temporary service objects in the lambdas live until the end of the full expression, and the
// waiting happens inside it, so a service outlives its own task. Returning the task unawaited
// would break that.
QList<Operation> operations()
{
    const auto segment = Place::pathSegment;
    const auto query = Place::queryValue;
    // Holds the fixed part of the filter with no cursor; the player matches entry fills in the
    // cursor for each text.
    MatchesFilter afterCursor{MatchesFilterType::created, SortType::desc, 10, MatchesSortBy::date,
                              std::nullopt};
    // The values only have to be well formed, since the test compares the request line and not the
    // body. The parsed time is dereferenced unchecked, so the literal must stay a valid time.
    const EditMatchModel edit{QStringLiteral("t"), QStringLiteral("d"),
                              *Moment::parse(QStringLiteral("2030-01-01T00:00:00Z"))};
    return {
        {QStringLiteral("user by id"), [](QString t) { return failureOf(UserService().getUserInfoById(t)); },
         "GET", "/user/info/@", segment},
        {QStringLiteral("user search"), [](QString t) { return failureOf(UserService().searchUser(t)); },
         "GET", "/user/search/@", segment},
        {QStringLiteral("invite search"),
         [](QString t) { return failureOf(UserService().searchUserToInvite(t)); }, "GET",
         "/user/search-to-invite/@", segment},
        {QStringLiteral("user exists by name"),
         [](QString t) {
             // Only the name varies here. The fixed mail address appears in the template already
             // encoded, as ana%40x.test, and the next entry swaps the two roles.
             return mapOutcome(await(AuthService().verifyUser(t, QStringLiteral("ana@x.test"))));
         },
         "GET", "/user/user-exists/@/ana%40x.test", segment, true},
        {QStringLiteral("user exists by mail"),
         [](QString t) { return mapOutcome(await(AuthService().verifyUser(QStringLiteral("ana"), t))); },
         "GET", "/user/user-exists/ana/@", segment, true},
        {QStringLiteral("match"), [](QString t) { return failureOf(MatchService().getMatch(t)); }, "GET",
         "/match/info/@", segment},
        {QStringLiteral("join"), [](QString t) { return failureOf(MatchService().join(t)); }, "PATCH",
         "/match/join/@", segment},
        {QStringLiteral("matches of a game"),
         [](QString t) {
             // The call takes the game first, but the path puts the platform, 18, before it. The
             // text is still a path segment even though a query follows it.
             return failureOf(MatchService().getMatchesByPlatformAndGame(t, PlatformId::playstation4, 0));
         },
         "GET", "/match/by-platform-and-game/18/@?skip=0", segment},
        {QStringLiteral("update match"),
         [edit](QString t) { return failureOf(MatchService().updateMatch(t, edit)); }, "PATCH",
         "/match/update/@", segment},
        {QStringLiteral("cancel match"), [](QString t) { return failureOf(MatchService().cancellMatch(t)); },
         "DELETE", "/match/cancell/@", segment},
        {QStringLiteral("setup key"), [](QString t) { return failureOf(MatchService().getNetbirdKey(t)); },
         "GET", "/match/netbird-key/@", segment, true},
        {QStringLiteral("game by id"), [](QString t) { return failureOf(GamesService().getGameInfoById(t)); },
         "GET", "/games/id/@", segment, true},
        {QStringLiteral("friendship by id"),
         [](QString t) { return failureOf(FriendshipService().getFriendshipById(t)); }, "GET",
         "/friendship/get?id=@", query},
        {QStringLiteral("friendship with user"),
         [](QString t) { return failureOf(FriendshipService().getFriendwhipWithUser(t)); }, "GET",
         "/friendship/with?user=@", query},
        {QStringLiteral("match messages"),
         [](QString t) { return failureOf(MessagesService().getMatchMessages(t, t)); }, "GET",
         "/messages/match?match=@&cursor=@", query},
        {QStringLiteral("notifications after cursor"),
         [](QString t) { return failureOf(NotificationsService().getUserNotifications(t)); }, "GET",
         "/notifications?from=@", query},
        {QStringLiteral("player matches after cursor"),
         [afterCursor](QString t) {
             // The captured filter is const inside the lambda, so the cursor is set on a copy.
             MatchesFilter filter = afterCursor;
             filter.cursor = t;
             return failureOf(MatchService().getMatches(filter));
         },
         "GET", "/match/player-matches?type=created&sort=desc&limit=10&sortBy=date&cursor=@", query},
        {QStringLiteral("game search"),
         [](QString t) { return failureOf(GamesService::searchGames(QStringLiteral("4"), t)); }, "GET",
         "/api/games?key=rawg-test-key-123&search=@&platforms=4&page_size=6", query},
        {QStringLiteral("platform games"),
         [](QString t) { return failureOf(RawgService().getPlatformGames(t)); }, "GET",
         "/api/games?key=rawg-test-key-123&platforms=@&page_size=6&tags=online", query},
    };
}

// A caller's text and how it must appear on the wire in a path segment and
// in a query value; an empty form means the operation refuses the text.
struct Text {
    QString text;
    // Empty stands for refusal and not for an empty segment, so a text that encodes to nothing
    // could not be described here.
    QByteArray inPath;
    QByteArray inQuery;
};

// Only exactly one or two dots are refused in a path; "..." and ".hidden" are ordinary names. In
// "a/../b" the slashes become %2F, which keeps the whole text in one segment. The percent sign is
// itself encoded, so "%2E%2E" travels as "%252E%252E" and decodes once to the caller's text
// instead of to "..".
QList<Text> texts()
{
    return {
        {QStringLiteral("."), {}, "."},
        {QStringLiteral(".."), {}, ".."},
        {QStringLiteral("..."), "...", "..."},
        {QStringLiteral(".hidden"), ".hidden", ".hidden"},
        {QStringLiteral("a/../b"), "a%2F..%2Fb", "a%2F..%2Fb"},
        {QStringLiteral("../"), "..%2F", "..%2F"},
        {QStringLiteral("%2E%2E"), "%252E%252E", "%252E%252E"},
        {QStringLiteral("?#"), "%3F%23", "%3F%23"},
    };
}

} // namespace

// No id or text that a caller passes changes the structure of a request's
// address: checked on the wire of a bare loopback peer for every operation
// that places one.
class TestAddressSegments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useTestIdentity("tst_address_segments");
        // A skip raised here skips the whole class, so no service call tries to reach a keyring
        // that is not there.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
    }

    void textsKeepTheAddressStructure_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("requestLine");
        const QList<Operation> all = operations();
        for (qsizetype o = 0; o < all.size(); ++o) {
            for (const Text &text : texts()) {
                // For "..", a path operation gets an empty form and so an empty line, while a
                // query operation gets ".." and a full line.
                const QByteArray form = all[o].place == Place::pathSegment ? text.inPath : text.inQuery;
                // Example: "user by id" with "../" gives "GET /user/info/..%2F HTTP/1.1". The
                // target is copied first because replace() changes the array it is called on.
                const QByteArray line =
                    form.isEmpty()
                        ? QByteArray()
                        : all[o].method + ' ' + QByteArray(all[o].target).replace('@', form) + " HTTP/1.1";
                // The row carries the index because an Operation, with its std::function, has no
                // meta-type declared for a data column. The tag joins operation and text so that a
                // failing pair can be told from the output.
                QTest::addRow("%s, \"%s\"", qPrintable(all[o].name), qPrintable(text.text))
                    << int(o) << text.text << line;
            }
        }
    }

    void textsKeepTheAddressStructure()
    {
        QFETCH(int, operation);
        QFETCH(QString, text);
        QFETCH(QByteArray, requestLine);
        const Operation op = operations().at(operation);
        // A new peer for each row starts with an empty list of requests, so the counts below
        // belong to this call alone.
        RawHttpServer peer;
        QVERIFY(peer.listen());
        // Must come before the call, because the services take their base address from the
        // configuration. All three address settings point to this peer, so the game database
        // requests arrive here too.
        configureFor(peer.baseUrl());
        const std::exception_ptr failure = op.call(text);
        if (requestLine.isEmpty()) {
            // Checked for both kinds of operation: a refused text must not cause any request. On
            // failure the first request received is printed.
            QVERIFY2(peer.received().isEmpty(), peer.received().value(0).constData());
            // Operations that answer with a map have no typed exception to inspect, so for them
            // the silent peer is the whole proof.
            if (!op.answersWithAMap) {
                QVERIFY(failure);
                const auto refusal = as<ArgumentError>(failure);
                QVERIFY2(refusal, qPrintable(describeError(failure)));
                // The refusal has to quote the text itself, so that a log shows which value was
                // turned down.
                QVERIFY2(refusal->message().contains(QLatin1Char('"') + text + QLatin1Char('"')),
                         qPrintable(refusal->message()));
            }
            return;
        }
        // Exactly one request is expected, so a retry or a second lookup would fail the row. The
        // outcome of the call is not examined on this path; only what was sent counts.
        QCOMPARE(peer.received().size(), 1);
        const QByteArray request = peer.received().first();
        QCOMPARE(request.left(request.indexOf("\r\n")), requestLine);
    }
};

QTEST_GUILESS_MAIN(TestAddressSegments)
#include "tst_address_segments.moc"
