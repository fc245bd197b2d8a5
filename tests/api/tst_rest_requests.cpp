/*
 * Drives the client's service classes against one local server process and compares what that
 * server recorded with what was expected. initTestCase starts the server, points the client at it,
 * stores a session for ana, reads ids from the server's data and only then builds the table of
 * rows, because the rows embed those ids. The table test runs one row at a time: it empties the
 * request log, makes the call and checks the single logged request. The remaining tests look at
 * headers, decoded replies, upload progress and account deletion. All of them share the server,
 * its log and the stored session, so a test that reads the log clears it first, and the one that
 * signs in as someone else restores ana.
 */
#include "api/friendship_service.h"
#include "api/games_service.h"
#include "api/match_service.h"
#include "api/messages_service.h"
#include "api/notifications_service.h"
#include "api/rawg_service.h"
#include "api/reports_service.h"
#include "api/user_service.h"
#include "api_test_support.h"

#include <QTemporaryDir>
#include <QUrlQuery>

using namespace ApiTestSupport;

namespace {

using Call = std::function<std::exception_ptr()>;

// One operation and the request the stand-in must receive for it.
struct Row {
    // Shown as the data row's title in the test output, so it should be unique enough to select a
    // row by.
    QString name;
    // Returns null when the operation succeeded and the captured exception otherwise, so a row can
    // be run without knowing the operation's result type.
    Call call;
    // Compared as text with the logged method, so it is written in upper case, such as PATCH.
    QString method;
    // Compared while still percent-encoded: a search for b/r?u&n+o has to arrive as
    // b%2Fr%3Fu%26n%2Bo, or the slash would split the path and the question mark would start a
    // query.
    QString path;
    // Decoded query items in order; empty for no query string.
    QList<std::pair<QString, QString>> query;
    // The JSON body, or undefined for none.
    QJsonValue body;
    // True requires an Authorization header holding ana's token; false requires that the header is
    // absent, not just different.
    bool bearer;
    // Multipart text fields and the file part's field, for uploads.
    QJsonObject formFields;
    // Also the switch for the multipart checks: while it is empty, formFields is not compared at
    // all.
    QString fileField;

    // The defaults describe the commonest row, an authorized request with neither query nor body.
    // Arguments are positional, so a row that differs only in a late one must spell out those
    // before it: the "match" row passes {} and Undefined just to reach false for bearer.
    Row(QString name, Call call, QString method, QString path, QList<std::pair<QString, QString>> query = {},
        QJsonValue body = QJsonValue::Undefined, bool bearer = true, QJsonObject formFields = {},
        QString fileField = {})
        : name(std::move(name))
        , call(std::move(call))
        , method(std::move(method))
        , path(std::move(path))
        , query(std::move(query))
        , body(std::move(body))
        , bearer(bearer)
        , formFields(std::move(formFields))
        , fileField(std::move(fileField))
    {
    }
};

// Turns a raw query string into pairs that can be compared with a row. For example,
// date=2024-05-01T10%3A00%3A00.000Z gives the one pair (date, 2024-05-01T10:00:00.000Z). Order and
// repeated names are kept, so the same parameters in another order do not compare equal. An empty
// string gives an empty list, which is what rows without a query expect.
QList<std::pair<QString, QString>> decodedQuery(const QString &raw)
{
    QList<std::pair<QString, QString>> items;
    // QUrlQuery splits at & and = before it decodes, so an escaped & inside a value stays part of
    // that value. It does not read + as a space, so a space sent as + would show up as a plus and
    // fail the comparison.
    for (const auto &[name, value] : QUrlQuery(raw).queryItems(QUrl::FullyDecoded))
        items.append({name, value});
    return items;
}

// The text must be a time that Moment::parse accepts, because the result is dereferenced without a
// check. Meant for literals in this file, not for data from a reply.
Moment utc(const char *text)
{
    return *Moment::parse(QString::fromLatin1(text));
}

} // namespace

// Every REST operation against the stand-in: method, raw path, query, headers
// and body as received, and a reply that reads as the operation's result.
class TestRestRequests : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and kept for all tests, so changes made by one row are still
    // there for the next.
    DevserverProcess m_server;
    // Holds the files that are uploaded. QTemporaryDir deletes the directory when the test object
    // is destroyed, so paths captured by the rows stay valid throughout.
    QTemporaryDir m_files;
    // The token ana got in initTestCase. It is not updated when a later test signs in again.
    QString m_token;
    QString m_ana, m_bruno, m_carla;
    QString m_lanMatch, m_brunoMatch, m_cancelMatch, m_game, m_friendship, m_notification;
    // Filled once by buildRows; the data function hands out indexes into it, so it must not change
    // size or order afterwards.
    QList<Row> m_rows;

    // Gives the _id of the first object that satisfies the predicate, in the array's order, or an
    // empty string when none does. Callers have to treat the empty string as "not found".
    QString id(const QJsonArray &list, const std::function<bool(const QJsonObject &)> &wanted)
    {
        for (const QJsonValue &item : list) {
            if (wanted(item.toObject()))
                return item.toObject().value(QStringLiteral("_id")).toString();
        }
        return {};
    }

    // Picks the records the rows work on by their properties instead of fixed ids. The users come
    // first, since the match and friendship searches compare against m_ana and m_bruno.
    void readSeed()
    {
        const QJsonObject data = m_server.data();
        const QJsonArray users = data.value(QStringLiteral("users")).toArray();
        const auto user = [&](const QString &name) {
            return id(users, [&](const QJsonObject &u) {
                return u.value(QStringLiteral("username")).toString() == name;
            });
        };
        m_ana = user(QStringLiteral("ana"));
        m_bruno = user(QStringLiteral("bruno"));
        m_carla = user(QStringLiteral("carla"));
        const QJsonArray matches = data.value(QStringLiteral("matches")).toArray();
        // The match used by most match and message rows. The owner is not part of the condition;
        // the first one with lanEnabled set is taken.
        m_lanMatch =
            id(matches, [&](const QJsonObject &m) { return m.value(QStringLiteral("lanEnabled")).toBool(); });
        // Requires lanEnabled to be off, so this can't be the same record as m_lanMatch. The row
        // that cancels it therefore leaves the LAN match in place for the message rows and for
        // repliesReadAsTheirRecords.
        m_cancelMatch = id(matches, [&](const QJsonObject &m) {
            return m.value(QStringLiteral("user")).toString() == m_ana &&
                   !m.value(QStringLiteral("lanEnabled")).toBool();
        });
        // A match ana does not own, used by the row that joins one.
        m_brunoMatch = id(matches, [&](const QJsonObject &m) {
            return m.value(QStringLiteral("user")).toString() == m_bruno &&
                   m.value(QStringLiteral("platform")).toInt() == 4;
        });
        m_game = data.value(QStringLiteral("games"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("_id"))
                     .toString();
        // The direction counts: ana must be user1 and bruno user2. A friendship stored the other
        // way round is not found.
        m_friendship = id(data.value(QStringLiteral("friendships")).toArray(), [&](const QJsonObject &f) {
            return f.value(QStringLiteral("user1")).toString() == m_ana &&
                   f.value(QStringLiteral("user2")).toString() == m_bruno;
        });
        m_notification = data.value(QStringLiteral("notifications"))
                             .toArray()
                             .at(0)
                             .toObject()
                             .value(QStringLiteral("_id"))
                             .toString();
    }

    // Creates the small file for the two rows that upload from a path and returns that path. The
    // content is 3000 repeated bytes, not a real image, and the name contains a space, so the
    // upload has to cope with one in the path.
    QString picture()
    {
        const QString path = m_files.filePath(QStringLiteral("evidence shot.png"));
        // A local object: its destructor closes the file and flushes the bytes on return, before a
        // row reads the file by its path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(3000, 'p'));
        return path;
    }

    // Builds the table. Each row's expected values are written next to the call, and the ids on
    // both sides come from the same variables, so readSeed has to run first and m_token has to be
    // set.
    void buildRows()
    {
        // Copies of the members for the lambdas below. With [=] a local QString is captured by
        // value, whereas naming a member would capture only the this pointer.
        const QString token = m_token;
        const QString bruno = m_bruno, carla = m_carla, lanMatch = m_lanMatch, brunoMatch = m_brunoMatch;
        const QString cancelMatch = m_cancelMatch, game = m_game, friendship = m_friendship,
                      notification = m_notification;
        const QString file = picture();
        const auto ids = [](std::initializer_list<QString> list) {
            return QJsonArray::fromStringList(QStringList(list));
        };
        // Serves as both the argument and the expected body of the "create match" row. That row
        // therefore checks that the object is sent unchanged, and says nothing about how toJson
        // maps the fields.
        const QJsonObject createMatch = CreateMatch{QStringLiteral("Friday"),
                                                    QStringLiteral("Bring snacks"),
                                                    utc("2030-01-01T20:00:00Z"),
                                                    {bruno},
                                                    3498,
                                                    4,
                                                    90,
                                                    true}
                                            .toJson();
        // The date is expected in the body as a number of milliseconds since 1970:
        // 2030-02-01T10:00:00Z is 1896170400 seconds, hence 1896170400000.
        const EditMatchModel edit{QStringLiteral("Renamed"), QStringLiteral("New words"),
                                  utc("2030-02-01T10:00:00Z")};
        // Shared by the block and unblock rows, whose bodies are equal; only the path tells the
        // two requests apart.
        const BlockMatchUserDto block{lanMatch, bruno};
        // Has no cursor, and its row expects the cursor parameter to be left out altogether, not
        // sent empty.
        const MatchesFilter created{MatchesFilterType::created, SortType::desc, 10, MatchesSortBy::date,
                                    std::nullopt};
        // A copy that differs only in the cursor, so the second row shows that the cursor is
        // appended after the four other parameters.
        MatchesFilter withCursor = created;
        withCursor.cursor = lanMatch;

        // Rows run in this order against the same server, so the order matters where one changes
        // data. Unblock directly follows block with the same user and match, and cancelling comes
        // after the other match rows, on a match of its own. A new row that alters data should
        // likewise use a record that later rows and tests don't depend on.
        m_rows = {
            {QStringLiteral("user info"), [] { return failureOf(UserService().getUserInfo()); },
             QStringLiteral("GET"), QStringLiteral("/user/info")},
            {QStringLiteral("user by id"), [=] { return failureOf(UserService().getUserInfoById(bruno)); },
             QStringLiteral("GET"), QStringLiteral("/user/info/") + bruno},
            {QStringLiteral("users by ids"),
             [=] {
                 // The ids must arrive in the order given, because JSON arrays compare element by
                 // element. The row after this one passes no ids and still expects a request, with
                 // an empty array as its ids.
                 return failureOf(UserService().getUsersInfoByIds({bruno, carla}));
             },
             QStringLiteral("POST"),
             QStringLiteral("/user/info/multiple"),
             {},
             QJsonObject{{QStringLiteral("ids"), ids({bruno, carla})}}},
            {QStringLiteral("users by no ids"),
             [] { return failureOf(UserService().getUsersInfoByIds({})); },
             QStringLiteral("POST"),
             QStringLiteral("/user/info/multiple"),
             {},
             QJsonObject{{QStringLiteral("ids"), QJsonArray()}}},
            {QStringLiteral("user search"),
             [] { return failureOf(UserService().searchUser(QStringLiteral("b/r?u&n+o"))); },
             QStringLiteral("GET"), QStringLiteral("/user/search/b%2Fr%3Fu%26n%2Bo")},
            {QStringLiteral("invite search"),
             [] { return failureOf(UserService().searchUserToInvite(QStringLiteral("bru"))); },
             QStringLiteral("GET"), QStringLiteral("/user/search-to-invite/bru")},
            {QStringLiteral("user get request"),
             [] { return failureOf(UserService().userGetRequest(QStringLiteral("user/info"))); },
             QStringLiteral("GET"), QStringLiteral("/user/info")},
            {QStringLiteral("user by external token"),
             [=] { return failureOf(UserService().getUserInfoByExternalToken(token)); },
             QStringLiteral("GET"), QStringLiteral("/user/info")},
            {QStringLiteral("user put request"),
             [] {
                 // Sends the given object as it is to the same endpoint that updateUser uses, so a
                 // partial update with just the platforms is possible here.
                 return failureOf(
                     UserService().userPutRequest({{QStringLiteral("platforms"), QJsonArray{4, 18}}}));
             },
             QStringLiteral("PUT"),
             QStringLiteral("/user/update"),
             {},
             QJsonObject{{QStringLiteral("platforms"), QJsonArray{4, 18}}}},
            {QStringLiteral("update user"),
             [] {
                 // The availability travels as a number, so partners is expected as 1. The order
                 // of the keys in the expected object is irrelevant, since QJsonObject compares by
                 // key.
                 return failureOf(UserService().updateUser({QStringLiteral("Ana T"), QStringLiteral("ana"),
                                                            QStringLiteral("ana@quorvane.test"),
                                                            UserAvailability::partners}));
             },
             QStringLiteral("PUT"),
             QStringLiteral("/user/update"),
             {},
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Ana T")},
                         {QStringLiteral("username"), QStringLiteral("ana")},
                         {QStringLiteral("email"), QStringLiteral("ana@quorvane.test")},
                         {QStringLiteral("availability"), 1}}},
            {QStringLiteral("profile picture"),
             [=] { return failureOf(UserService().updateProfilePicture(file, {})); },
             QStringLiteral("POST"),
             QStringLiteral("/user/update-img"),
             {},
             QJsonValue::Undefined,
             true,
             {},
             QStringLiteral("image")},

            {QStringLiteral("match"),
             [=] { return failureOf(MatchService().getMatch(lanMatch)); },
             QStringLiteral("GET"),
             QStringLiteral("/match/info/") + lanMatch,
             {},
             QJsonValue::Undefined,
             false},
            {QStringLiteral("join"), [=] { return failureOf(MatchService().join(brunoMatch)); },
             QStringLiteral("PATCH"), QStringLiteral("/match/join/") + brunoMatch},
            {QStringLiteral("match sync"),
             [] { return failureOf(MatchService().syncFromDate(utc("2024-05-01T10:00:00Z"))); },
             QStringLiteral("GET"),
             QStringLiteral("/match/sync-from"),
             {{QStringLiteral("date"), QStringLiteral("2024-05-01T10:00:00.000Z")}}},
            {QStringLiteral("player matches"),
             [=] { return failureOf(MatchService().getMatches(created)); },
             QStringLiteral("GET"),
             QStringLiteral("/match/player-matches"),
             {{QStringLiteral("type"), QStringLiteral("created")},
              {QStringLiteral("sort"), QStringLiteral("desc")},
              {QStringLiteral("limit"), QStringLiteral("10")},
              {QStringLiteral("sortBy"), QStringLiteral("date")}}},
            {QStringLiteral("player matches after cursor"),
             [=] { return failureOf(MatchService().getMatches(withCursor)); },
             QStringLiteral("GET"),
             QStringLiteral("/match/player-matches"),
             {{QStringLiteral("type"), QStringLiteral("created")},
              {QStringLiteral("sort"), QStringLiteral("desc")},
              {QStringLiteral("limit"), QStringLiteral("10")},
              {QStringLiteral("sortBy"), QStringLiteral("date")},
              {QStringLiteral("cursor"), lanMatch}}},
            {QStringLiteral("matches of a game"),
             [=] {
                 // The platform becomes a path segment by its numeric value, 18 for playstation4,
                 // ahead of the game id. The last argument goes into the query as skip=20.
                 return failureOf(
                     MatchService().getMatchesByPlatformAndGame(game, PlatformId::playstation4, 20));
             },
             QStringLiteral("GET"),
             QStringLiteral("/match/by-platform-and-game/18/") + game,
             {{QStringLiteral("skip"), QStringLiteral("20")}},
             QJsonValue::Undefined,
             false},
            {QStringLiteral("platform games from the worker"),
             [] { return failureOf(MatchService().getGamesMatchesByPlatform(1, 187)); },
             QStringLiteral("GET"),
             QStringLiteral("/match/platform"),
             {{QStringLiteral("platform"), QStringLiteral("187")},
              {QStringLiteral("skip"), QStringLiteral("1")},
              {QStringLiteral("limit"), QStringLiteral("9")}}},
            {QStringLiteral("platforms with games"),
             [] { return failureOf(MatchService().getPlatformsWithGameMatches()); }, QStringLiteral("GET"),
             QStringLiteral("/match/player-games-platforms")},
            {QStringLiteral("recommendations request"),
             [] { return failureOf(MatchService().getGamesRecomendations(4)); }, QStringLiteral("GET"),
             QStringLiteral("/match/latest-games/4")},
            {QStringLiteral("match get request"),
             [] { return failureOf(MatchService().matchGetRequest(QStringLiteral("latest-games/187"))); },
             QStringLiteral("GET"), QStringLiteral("/match/latest-games/187")},
            {QStringLiteral("create match"),
             [=] { return failureOf(MatchService().matchPostRequest(createMatch)); },
             QStringLiteral("POST"),
             QStringLiteral("/match/create"),
             {},
             createMatch},
            {QStringLiteral("update match"),
             [=] { return failureOf(MatchService().updateMatch(lanMatch, edit)); },
             QStringLiteral("PATCH"),
             QStringLiteral("/match/update/") + lanMatch,
             {},
             QJsonObject{{QStringLiteral("title"), QStringLiteral("Renamed")},
                         {QStringLiteral("description"), QStringLiteral("New words")},
                         {QStringLiteral("date"), qint64(1896170400000)}}},
            {QStringLiteral("block"),
             [=] { return failureOf(MatchService().blockUserFromMatch(block)); },
             QStringLiteral("PATCH"),
             QStringLiteral("/match/block"),
             {},
             QJsonObject{{QStringLiteral("matchId"), lanMatch}, {QStringLiteral("userId"), bruno}}},
            {QStringLiteral("unblock"),
             [=] { return failureOf(MatchService().unblockUserFromMatch(block)); },
             QStringLiteral("PATCH"),
             QStringLiteral("/match/unblock"),
             {},
             QJsonObject{{QStringLiteral("matchId"), lanMatch}, {QStringLiteral("userId"), bruno}}},
            {QStringLiteral("room token"),
             [=] {
                 // The match id is sent under the key match, not matchId as in the block rows, and
                 // the two flags are JSON booleans. A string "true" would not compare equal.
                 return failureOf(MatchService().getTokenForLiveMatchRoom({lanMatch, true, true}));
             },
             QStringLiteral("POST"),
             QStringLiteral("/match/join-live-room"),
             {},
             QJsonObject{{QStringLiteral("match"), lanMatch},
                         {QStringLiteral("audio"), true},
                         {QStringLiteral("video"), true}}},
            {QStringLiteral("setup key"), [=] { return failureOf(MatchService().getNetbirdKey(lanMatch)); },
             QStringLiteral("GET"), QStringLiteral("/match/netbird-key/") + lanMatch},
            {QStringLiteral("cancel match"),
             [=] { return failureOf(MatchService().cancellMatch(cancelMatch)); }, QStringLiteral("DELETE"),
             QStringLiteral("/match/cancell/") + cancelMatch},

            {QStringLiteral("game by id"), [=] { return failureOf(GamesService().getGameInfoById(game)); },
             QStringLiteral("GET"), QStringLiteral("/games/id/") + game},
            {QStringLiteral("games by ids"),
             [=] { return failureOf(GamesService().getGamesByIds({game})); },
             QStringLiteral("POST"),
             QStringLiteral("/games/get-by-ids"),
             {},
             QJsonObject{{QStringLiteral("ids"), ids({game})}},
             false},
            {QStringLiteral("recommendations"), [] { return failureOf(GamesService::getRecomendations(4)); },
             QStringLiteral("GET"), QStringLiteral("/match/latest-games/4")},
            {QStringLiteral("game search"),
             [] {
                 // The platform is the first argument, but the search text precedes it in the
                 // query. The text contains & on purpose: sent unescaped it would split into
                 // search="portal " and a second item named " co+", and the comparison would fail.
                 // This endpoint gets its key in the query, and the row requires that the user's
                 // token is not sent along.
                 return failureOf(
                     GamesService::searchGames(QStringLiteral("4"), QStringLiteral("portal & co+")));
             },
             QStringLiteral("GET"),
             QStringLiteral("/api/games"),
             {{QStringLiteral("key"), QStringLiteral("rawg-test-key-123")},
              {QStringLiteral("search"), QStringLiteral("portal & co+")},
              {QStringLiteral("platforms"), QStringLiteral("4")},
              {QStringLiteral("page_size"), QStringLiteral("6")}},
             QJsonValue::Undefined,
             false},
            {QStringLiteral("platform games of the database"),
             [] { return failureOf(RawgService().getPlatformGames(QStringLiteral("187"))); },
             QStringLiteral("GET"),
             QStringLiteral("/api/games"),
             {{QStringLiteral("key"), QStringLiteral("rawg-test-key-123")},
              {QStringLiteral("platforms"), QStringLiteral("187")},
              {QStringLiteral("page_size"), QStringLiteral("6")},
              {QStringLiteral("tags"), QStringLiteral("online")}},
             QJsonValue::Undefined,
             false},

            {QStringLiteral("friendships"),
             [] { return failureOf(FriendshipService().getAllFriendships(1)); },
             QStringLiteral("GET"),
             QStringLiteral("/friendship/all"),
             {{QStringLiteral("page"), QStringLiteral("1")}}},
            {QStringLiteral("friendship by id"),
             [=] { return failureOf(FriendshipService().getFriendshipById(friendship)); },
             QStringLiteral("GET"),
             QStringLiteral("/friendship/get"),
             {{QStringLiteral("id"), friendship}}},
            {QStringLiteral("friendships by ids"),
             [=] { return failureOf(FriendshipService().getFriendshipsByIds({friendship})); },
             QStringLiteral("POST"),
             QStringLiteral("/friendship/friendships-by-ids"),
             {},
             QJsonObject{{QStringLiteral("ids"), ids({friendship})}}},
            {QStringLiteral("friendship with user"),
             [=] { return failureOf(FriendshipService().getFriendwhipWithUser(bruno)); },
             QStringLiteral("GET"),
             QStringLiteral("/friendship/with"),
             {{QStringLiteral("user"), bruno}}},

            {QStringLiteral("notifications"),
             [] { return failureOf(NotificationsService().getUserNotifications(std::nullopt)); },
             QStringLiteral("GET"), QStringLiteral("/notifications")},
            {QStringLiteral("notifications after cursor"),
             [=] { return failureOf(NotificationsService().getUserNotifications(notification)); },
             QStringLiteral("GET"),
             QStringLiteral("/notifications"),
             {{QStringLiteral("from"), notification}}},

            {QStringLiteral("message sync"),
             [] { return failureOf(MessagesService().syncFromDate(utc("2024-05-01T10:00:00Z"))); },
             QStringLiteral("GET"),
             QStringLiteral("/messages/sync-from"),
             {{QStringLiteral("date"), QStringLiteral("2024-05-01T10:00:00.000Z")}}},
            {QStringLiteral("chats"),
             [] { return failureOf(MessagesService().getUsersChats(0)); },
             QStringLiteral("GET"),
             QStringLiteral("/messages/users"),
             {{QStringLiteral("skip"), QStringLiteral("0")}}},
            {QStringLiteral("match messages"),
             [=] { return failureOf(MessagesService().getMatchMessages(lanMatch, std::nullopt)); },
             QStringLiteral("GET"),
             QStringLiteral("/messages/match"),
             {{QStringLiteral("match"), lanMatch}}},
            {QStringLiteral("match messages after cursor"),
             [=] { return failureOf(MessagesService().getMatchMessages(lanMatch, QStringLiteral("m9"))); },
             QStringLiteral("GET"),
             QStringLiteral("/messages/match"),
             {{QStringLiteral("match"), lanMatch}, {QStringLiteral("cursor"), QStringLiteral("m9")}}},
            {QStringLiteral("chat messages"),
             [=] { return failureOf(MessagesService().getUserChatMessages(friendship, std::nullopt)); },
             QStringLiteral("POST"),
             QStringLiteral("/messages/chat"),
             {},
             QJsonObject{{QStringLiteral("conversation"), friendship}}},
            {QStringLiteral("chat messages after cursor"),
             [=] {
                 // The cursor goes into the JSON body here, unlike the match messages, which carry
                 // it in the query. The row before this one has no cursor and expects the key to
                 // be missing; a null value would count as a difference.
                 return failureOf(MessagesService().getUserChatMessages(friendship, QStringLiteral("m9")));
             },
             QStringLiteral("POST"),
             QStringLiteral("/messages/chat"),
             {},
             QJsonObject{{QStringLiteral("conversation"), friendship},
                         {QStringLiteral("cursor"), QStringLiteral("m9")}}},

            {QStringLiteral("user report"),
             [=] {
                 // Multipart fields are text, so the report type is expected as the string "1" and
                 // not as a number. The file is given by path, and its part must be named media,
                 // whereas the profile picture uses image.
                 return failureOf(ReportsService().createReport(
                     {ReportType::childAbuse, bruno, QStringLiteral("bad words"), file}));
             },
             QStringLiteral("POST"),
             QStringLiteral("/reports/create"),
             {},
             QJsonValue::Undefined,
             true,
             QJsonObject{{QStringLiteral("type"), QStringLiteral("1")},
                         {QStringLiteral("to"), bruno},
                         {QStringLiteral("description"), QStringLiteral("bad words")}},
             QStringLiteral("media")},
            {QStringLiteral("problem report"),
             [] {
                 // The attachment is passed as a name and bytes in memory instead of a path. There
                 // is no reported user, so the form must not contain a "to" field; the fields are
                 // compared as a whole and an extra one fails the row.
                 return failureOf(
                     ReportsService().createBugReport({BugReportType::other,
                                                       QStringLiteral("it froze"),
                                                       {QStringLiteral("shot.png"), QByteArray(100, 'x')}}));
             },
             QStringLiteral("POST"),
             QStringLiteral("/reports/create-bug-report"),
             {},
             QJsonValue::Undefined,
             true,
             QJsonObject{{QStringLiteral("type"), QStringLiteral("1")},
                         {QStringLiteral("description"), QStringLiteral("it froze")}},
             QStringLiteral("media")},
        };
    }

private slots:
    // The steps depend on each other: the address is known only once the server runs, signing in
    // needs the address, and the rows need both the token and the ids. If a step fails here, Qt
    // Test does not run the other test functions.
    void initTestCase()
    {
        useTestIdentity("tst_rest_requests");
        // A skip inside initTestCase skips the whole class, so running without the bus is reported
        // as skipped and not as failed.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
        configureFor(m_server.baseUrl());
        // The services are constructed without arguments in the rows, so the session stored here
        // is what makes their calls go out as ana. The returned token is kept to compare with the
        // Authorization header.
        m_token = storeSessionOf(m_server, QStringLiteral("ana"), QStringLiteral("ana-demo-pass"));
        readSeed();
        // A missing record leaves an empty id. The rows would then build the same shortened path,
        // such as /match/join/, on both the sending and the expecting side, so the run stops here
        // instead.
        QVERIFY(!m_lanMatch.isEmpty() && !m_brunoMatch.isEmpty() && !m_cancelMatch.isEmpty() &&
                !m_friendship.isEmpty());
        buildRows();
    }

    // Passes only an index, which spares Row from being registered as a meta type. Qt Test calls
    // this after initTestCase, so m_rows is already filled.
    void everyOperationSendsItsRequest_data()
    {
        QTest::addColumn<int>("row");
        // The cast matters: Qt Test checks at run time that the streamed type equals the column's
        // type, and qsizetype is not int.
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            QTest::newRow(qPrintable(m_rows[i].name)) << int(i);
    }

    // Checks one row. The call itself must succeed before its request is examined, so a reply that
    // can't be read as the operation's result fails the row too.
    void everyOperationSendsItsRequest()
    {
        QFETCH(int, row);
        const Row &expected = m_rows[row];
        // Without this, requests from earlier rows or from the sign-in would be counted below.
        m_server.clearRequests();
        const std::exception_ptr failure = expected.call();
        QVERIFY2(!failure, qPrintable(describeError(failure)));
        const QJsonArray all = m_server.requests();
        // Exactly one: none means the call never reached the server, and two would mean a repeated
        // or additional request.
        QCOMPARE(all.size(), 1);
        const QJsonObject received = all.first().toObject();
        QCOMPARE(received.value(QStringLiteral("method")).toString(), expected.method);
        QCOMPARE(received.value(QStringLiteral("path")).toString(), expected.path);
        // Both sides are decoded, so the choice of which characters to escape is left to the
        // client as long as the value survives.
        QCOMPARE(decodedQuery(received.value(QStringLiteral("query")).toString()), expected.query);
        if (expected.bearer)
            QCOMPARE(header(received, QStringLiteral("Authorization")), QStringLiteral("Bearer ") + m_token);
        else
            QVERIFY(!hasHeader(received, QStringLiteral("Authorization")));
        // Undefined is not an object, so rows without a JSON body skip this block. An expected
        // empty object would still be checked.
        if (expected.body.isObject()) {
            QCOMPARE(bodyOf(received), expected.body.toObject());
            // A prefix is enough here, so a suffix such as a charset is allowed;
            // createAndRoomCallsNameTheirJsonHeaders is stricter.
            QVERIFY(header(received, QStringLiteral("Content-Type"))
                        .startsWith(QStringLiteral("application/json")));
        }
        if (!expected.fileField.isEmpty()) {
            const QJsonObject multipart = received.value(QStringLiteral("multipart")).toObject();
            // Compares the complete set of text fields. For the profile picture the expected
            // object is empty, so that upload may not carry any.
            QCOMPARE(multipart.value(QStringLiteral("fields")).toObject(), expected.formFields);
            const QJsonArray files = multipart.value(QStringLiteral("files")).toArray();
            QCOMPARE(files.size(), 1);
            QCOMPARE(files[0].toObject().value(QStringLiteral("field")).toString(), expected.fileField);
        }
    }

    // Requires the two headers to be exactly application/json, with nothing appended, for creating
    // a match and for asking for a room token.
    void createAndRoomCallsNameTheirJsonHeaders()
    {
        // Each lambda has its own type, so both are wrapped in Call to fit into one initializer
        // list.
        for (const auto &call :
             {Call([] { return failureOf(MatchService().matchPostRequest({})); }), Call([this] {
                  return failureOf(MatchService().getTokenForLiveMatchRoom({m_lanMatch, true, true}));
              })}) {
            m_server.clearRequests();
            // The outcome is deliberately dropped: the first call posts an empty match, and the
            // headers are the same whether or not the server accepts it.
            call();
            const QJsonObject received = m_server.lastRequest();
            QCOMPARE(header(received, QStringLiteral("Content-Type")), QStringLiteral("application/json"));
            QCOMPARE(header(received, QStringLiteral("Accept")), QStringLiteral("application/json"));
        }
    }

    // Looks at the decoded results instead of the requests. It relies on the server's data as the
    // table test leaves it, so rows must not remove the LAN match or ana's friendships.
    void repliesReadAsTheirRecords()
    {
        const User me = await(UserService().getUserInfo());
        QCOMPARE(me.id, m_ana);
        QCOMPARE(me.username, QStringLiteral("ana"));
        const QList<SimpleUser> friends = await(UserService().getUsersInfoByIds({m_bruno, m_carla}));
        // One record for each of the two ids asked for; this also guards the index access that
        // follows.
        QCOMPARE(friends.size(), 2);
        QCOMPARE(friends[0].connection, ConnectionStatus::partner);
        const Match match = await(MatchService().getMatch(m_lanMatch));
        QCOMPARE(match.id, m_lanMatch);
        QVERIFY(match.lanEnabled);
        QVERIFY(!await(MatchService().getTokenForLiveMatchRoom({m_lanMatch, true, true})).isEmpty());
        // Two ways of having no key are ruled out: an empty optional and an optional that holds an
        // empty string.
        const std::optional<QString> key = await(MatchService().getNetbirdKey(m_lanMatch));
        QVERIFY(key && !key->isEmpty());
        const QList<Friendship> friendships = await(FriendshipService().getAllFriendships(1));
        // An exact count tied to the server's data. A row or a data change that adds or removes a
        // friendship of ana on the first page changes it.
        QCOMPARE(friendships.size(), 2);
        QVERIFY(!await(NotificationsService().getUserNotifications(std::nullopt)).isEmpty());
        QVERIFY(!await(MessagesService().getUserChatMessages(m_friendship, std::nullopt)).isEmpty());
        QVERIFY(!await(MatchService().getPlatformsWithGameMatches()).isEmpty());
    }

    // Checks that image addresses in search results point to the 600 by 400 crop path under the
    // server's base address.
    void gameDatabaseImagesBecomeCrops()
    {
        const QList<TinyRawgGame> hits =
            await(GamesService::searchGames(QStringLiteral("4"), QStringLiteral("portal")));
        // Needed before the loop, which would pass without checking anything if the list were
        // empty.
        QVERIFY(!hits.isEmpty());
        // The optional image address is dereferenced directly, so the search term must be one
        // whose hits all have an image.
        for (const TinyRawgGame &hit : hits)
            QVERIFY2(hit.backgroundImage->startsWith(m_server.baseUrl() +
                                                     QStringLiteral("/media/crop/600/400/games/")),
                     qPrintable(*hit.backgroundImage));
        // Six is the page_size the client sends, as the table rows show. Fewer is fine, since a
        // platform may have fewer games.
        QVERIFY(await(RawgService().getPlatformGames(QStringLiteral("4"))).size() <= 6);
        // A search without hits is an ordinary empty list, not an error.
        QVERIFY(
            await(GamesService::searchGames(QStringLiteral("4"), QStringLiteral("no such game"))).isEmpty());
    }

    // Uploads a file of 600 * 1024 = 614400 bytes, far larger than the one from picture(), and
    // collects the reported percentages.
    void uploadProgressStaysWithinPercentages()
    {
        QList<int> percents;
        const QString path = m_files.filePath(QStringLiteral("big.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(600 * 1024, 'b'));
        // The upload opens the file by its path while this object still exists, so buffered bytes
        // have to be written out now; picture() gets the same effect from its destructor.
        file.close();
        // The callback holds a reference to a local list. That works because await finishes the
        // upload before this function goes on to read the list.
        const UpdateProfilePictureResponse reply = await(
            UserService().updateProfilePicture(path, [&percents](int percent) { percents.append(percent); }));
        QVERIFY(reply.image.startsWith(m_server.baseUrl()));
        // Must precede last(), which may not be called on an empty list.
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), 100);
        for (int percent : std::as_const(percents))
            QVERIFY(percent >= 0 && percent <= 100);
        // Progress may repeat a value but not go back: 0, 50, 50, 100 passes, while 50, 40, 100
        // does not.
        QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
    }

    // Deletes an account made just for this test, so that ana and the records tied to her stay
    // available.
    void accountDeletionSendsThePassword()
    {
        // Signs up by a direct call to the server, without going through the client's services.
        m_server.call("POST", QStringLiteral("/auth/sign-up"),
                      QJsonObject{{QStringLiteral("name"), QStringLiteral("Zed")},
                                  {QStringLiteral("username"), QStringLiteral("zed")},
                                  {QStringLiteral("email"), QStringLiteral("zed@quorvane.test")},
                                  {QStringLiteral("password"), QStringLiteral("zed-pass-1")},
                                  {QStringLiteral("platforms"), QJsonArray()}});
        // Replaces ana's stored session, so the deletion below is sent as zed. The token is kept
        // for the header check.
        const QString zed = storeSessionOf(m_server, QStringLiteral("zed"), QStringLiteral("zed-pass-1"));
        // Drops the sign-up and sign-in from the log before the request of interest is made.
        m_server.clearRequests();
        const QJsonObject reply = await(UserService().deleteUser(QStringLiteral("zed-pass-1")));
        QCOMPARE(reply.value(QStringLiteral("message")).toString(), QStringLiteral("USER_DELETED"));
        const QJsonObject received = m_server.lastRequest();
        QCOMPARE(received.value(QStringLiteral("method")).toString(), QStringLiteral("DELETE"));
        QCOMPARE(received.value(QStringLiteral("path")).toString(), QStringLiteral("/super/user"));
        // The password travels in the body of the DELETE request, not in the path or query. The
        // extra parentheses keep the macro from splitting the braced list at its comma.
        QCOMPARE(bodyOf(received), (QJsonObject{{QStringLiteral("password"), QStringLiteral("zed-pass-1")}}));
        QCOMPARE(header(received, QStringLiteral("Authorization")), QStringLiteral("Bearer ") + zed);
        // Puts ana's session back for whatever runs next, since zed no longer exists. A check that
        // fails earlier returns from the function before reaching this, leaving zed's session
        // stored.
        storeSessionOf(m_server, QStringLiteral("ana"), QStringLiteral("ana-demo-pass"));
    }
};

// Creates a QCoreApplication, which supplies the event loop for the network calls without needing
// a display. The .moc include after it is required because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestRestRequests)
#include "tst_rest_requests.moc"
