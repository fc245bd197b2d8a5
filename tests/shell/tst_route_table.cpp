/*
 * Compares the application's route table with expectations written out by hand, in both
 * directions: from a location to a route with decoded parameters, and from a route name with
 * parameters to an encoded location. Each _data function declares columns and streams its rows in
 * that same order, and the test function of the same name reads them by column name. The cases
 * only query the table, so they need no setup and no order among themselves. One more route and
 * page exist when NDEBUG is not defined, and the expected counts and rows follow that switch.
 */
#include "shell/route_table.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The expected values are literals and are not derived from the table, so a changed route needs
// its row here changed as well.
class TestRouteTable : public QObject {
    Q_OBJECT

private slots:
    // Lists the 27 routes present in every build, 6 through guest and 21 through shell; /dev has a
    // test of its own.
    void everyRouteOfTheApplication_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pageKey");
        QTest::addColumn<bool>("inShell");
        QTest::addColumn<bool>("backBar");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<QString>("parent");

        // Fixes what the routes outside the shell share: inShell is false and the parent is empty.
        // The back bar and scrolling vary, so each row states them.
        const auto guest = [](const char *pattern, const char *name, const char *page, bool backBar,
                              bool scrolls) {
            QTest::newRow(pattern) << QString::fromUtf8(pattern) << QString::fromUtf8(name)
                                   << QString::fromUtf8(page) << false << backBar << scrolls << QString();
        };
        // Fixes inShell to true and both the back bar and scrolling to false; only child routes
        // pass a parent.
        const auto shell = [](const char *pattern, const char *name, const char *page,
                              const char *parent = "") {
            QTest::newRow(pattern) << QString::fromUtf8(pattern) << QString::fromUtf8(name)
                                   << QString::fromUtf8(page) << true << false << false
                                   << QString::fromUtf8(parent);
        };
        // An empty name marks a route that cannot be looked up by name. HomePage appears twice,
        // here and under /welcome.
        guest("/", "", "HomePage", false, true);
        guest("/welcome", "welcome", "HomePage", false, true);
        guest("/login", "login", "LoginPage", true, true);
        // The one guest route with a back bar but no scrolling.
        guest("/register", "register", "RegisterPage", true, false);
        guest("/recover-password", "recover-password", "ForgotPasswordPage", true, true);
        guest("/auth/recover-password-token/:token", "", "RecoverPasswordTokenPage", true, true);
        shell("/home-user", "home-user", "HomeUserPage");
        shell("/chat", "chat", "ChatsPage");
        shell("/user-chat", "user-chat", "UserChatPage");
        shell("/search", "search", "SearchPage");
        shell("/friendships", "friendships", "PageUserFriendships");
        shell("/platforms", "platforms", "PlatformsPage");
        // The name is a lookup key, spaces and capital included: buildsLocationsOfNamedRoutes
        // passes the same string, so the two must change together.
        shell("/platforms/:id", "Get platform games", "PlatformGames", "/platforms");
        shell("/notifications", "notifications", "NotificationsPage");
        shell("/matches", "matches", "MatchesPage");
        shell("/user/:id", "", "UserProfilePage");
        shell("/room", "room", "LiveRoomPage");
        shell("/settings", "settings", "SettingsPage");
        // Both pattern and parent are full paths from the root; the child's pattern is not given
        // relative to /settings.
        shell("/settings/edit-profile", "edit-profile", "UserEditPage", "/settings");
        shell("/settings/platforms", "user-platforms", "UserPlatformsPage", "/settings");
        shell("/settings/reports", "reports", "PageReports", "/settings");
        shell("/settings/media", "media-settings", "MediaSettingsPage", "/settings");
        shell("/new", "new", "CreateMatchPage");
        shell("/new/match", "", "MatchFormPage", "/new");
        shell("/match/:id", "", "MatchPage");
        shell("/platform/:platform/:game", "game", "GamePage");
        shell("/search-game", "search game", "SearchGamePage");
    }

    void everyRouteOfTheApplication()
    {
        QFETCH(QString, pattern);
        // Finds the route by its pattern text, so /platforms/:id is passed with its placeholder
        // and not as a location such as /platforms/187.
        const RouteDefinition *route = RouteTable::application().byPattern(pattern);
        // QVERIFY leaves the function when it fails, so the comparisons below never dereference a
        // null route.
        QVERIFY(route);
        QTEST(route->name, "name");
        QTEST(route->pageKey, "pageKey");
        QTEST(route->inShell, "inShell");
        QTEST(route->backBar, "backBar");
        QTEST(route->scrolls, "scrolls");
        QTEST(route->parent, "parent");
    }

    // The row test cannot notice a route that has no row. The exact size closes that gap: 27
    // routes, or 28 with /dev, so adding a route means raising both numbers.
    void theDeveloperPageExistsOnlyInDebugBuilds()
    {
        const RouteDefinition *route = RouteTable::application().byPattern(u"/dev"_s);
#ifndef NDEBUG
        QVERIFY(route);
        QCOMPARE(route->pageKey, u"PageDatabase"_s);
        QCOMPARE(RouteTable::application().routes().size(), 28);
#else
        QVERIFY(!route);
        QCOMPARE(RouteTable::application().routes().size(), 27);
#endif
    }

    void everyPageComesFromItsModule_data()
    {
        QTest::addColumn<QString>("pageKey");
        QTest::addColumn<QUrl>("pageUrl");

        // The file name defaults to the key plus .qml, so LoginPage in Account gives a URL ending
        // in Account/LoginPage.qml. The third argument is for a page whose file is named
        // differently.
        const auto page = [](const char *key, const char *folder, const char *file = nullptr) {
            const QString fileName = file ? QString::fromUtf8(file) : QString::fromUtf8(key) + u".qml"_s;
            QTest::newRow(key) << QString::fromUtf8(key)
                               << QUrl(u"qrc:/qt/qml/Quorvane/"_s + QString::fromUtf8(folder) + u'/' +
                                       fileName);
        };
        // Rows go by page and not by route: 26 pages serve the 27 routes, because / and /welcome
        // share HomePage.
        page("HomePage", "Account");
        page("LoginPage", "Account");
        page("RegisterPage", "Account");
        page("ForgotPasswordPage", "Account");
        page("RecoverPasswordTokenPage", "Account");
        page("ChatsPage", "Chat");
        page("UserChatPage", "Chat");
        page("PageUserFriendships", "Connections");
        page("NotificationsPage", "Notifications");
        page("SearchPage", "Connections");
        page("UserProfilePage", "Connections");
        page("SettingsPage", "Settings");
        page("UserEditPage", "Settings");
        page("UserPlatformsPage", "Settings");
        page("PageReports", "Settings");
        page("MediaSettingsPage", "Settings");
        page("HomeUserPage", "Matches");
        page("MatchesPage", "Matches");
        page("PlatformsPage", "Matches");
        page("PlatformGames", "Matches");
        page("GamePage", "Matches");
        page("CreateMatchPage", "Matches");
        page("MatchFormPage", "Matches");
        page("SearchGamePage", "Matches");
        page("MatchPage", "Matches");
        page("LiveRoomPage", "Call");
#ifndef NDEBUG
        // The key and the file name differ here, so the file is given explicitly.
        page("PageDatabase", "Shell", "DatabasePage.qml");
#endif
    }

    void everyPageComesFromItsModule()
    {
        QFETCH(QString, pageKey);
        QFETCH(QUrl, pageUrl);
        // Counts the routes that carry the key. A misspelt key would otherwise skip every route
        // and pass without a single comparison; HomePage reaches 2.
        int routes = 0;
        for (const RouteDefinition &route : RouteTable::application().routes()) {
            if (route.pageKey != pageKey)
                continue;
            QCOMPARE(route.pageUrl(), pageUrl);
            ++routes;
        }
        QVERIFY(routes > 0);
    }

    // Walks the table itself, so a new route is covered even before it has a row. It asks for a
    // valid, non-empty URL and does not open the file.
    void everyRouteHasAPageFile()
    {
        for (const RouteDefinition &route : RouteTable::application().routes())
            QVERIFY2(route.pageUrl().isValid() && !route.pageUrl().isEmpty(), qPrintable(route.pattern));
    }

    // The path column keeps its percent escapes while the parameter columns hold decoded text.
    void matchesLocations_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("pathParameters");
        QTest::addColumn<QVariantMap>("queryParameters");

        QTest::newRow("root") << u"/"_s << u"/"_s << u"/"_s << QVariantMap() << QVariantMap();
        QTest::newRow("query") << u"/room?fast=true"_s << u"/room"_s << u"/room"_s << QVariantMap()
                               << QVariantMap{{u"fast"_s, u"true"_s}};
        // Each placeholder takes exactly one segment: 4 goes to platform and the-witcher-3 to
        // game.
        QTest::newRow("two parameters")
            << u"/platform/4/the-witcher-3"_s << u"/platform/:platform/:game"_s
            << u"/platform/4/the-witcher-3"_s
            << QVariantMap{{u"platform"_s, u"4"_s}, {u"game"_s, u"the-witcher-3"_s}} << QVariantMap();
        QTest::newRow("child with parameter")
            << u"/platforms/187"_s << u"/platforms/:id"_s << u"/platforms/187"_s
            << QVariantMap{{u"id"_s, u"187"_s}} << QVariantMap();
        // The path is split into segments before it is decoded. K%2F2 therefore stays one segment
        // and becomes K/2; decoded first, its slash would add a segment and /user/:id would no
        // longer fit.
        QTest::newRow("decoded path parameter")
            << u"/user/J%C3%BCrgen%20K%2F2"_s << u"/user/:id"_s << u"/user/J%C3%BCrgen%20K%2F2"_s
            << QVariantMap{{u"id"_s, u"Jürgen K/2"_s}} << QVariantMap();
        // The query is split at & before decoding, so a%26b+c becomes "a&b c", with the plus read
        // as a space. A key without a value and a key without an equals sign both give an empty
        // string.
        QTest::newRow("decoded query")
            << u"/search?q=a%26b+c&empty=&flag"_s << u"/search"_s << u"/search"_s << QVariantMap()
            << QVariantMap{{u"q"_s, u"a&b c"_s}, {u"empty"_s, QString()}, {u"flag"_s, QString()}};
        // The fragment runs from # to the end, so ?x=1 belongs to it and yields no query
        // parameter.
        QTest::newRow("fragment") << u"/matches#top?x=1"_s << u"/matches"_s << u"/matches"_s << QVariantMap()
                                  << QVariantMap();
        // %2B decodes to a plus sign in the parameter, while the path keeps the escape.
        QTest::newRow("reset token kept")
            << u"/auth/recover-password-token/abc%2B1"_s << u"/auth/recover-password-token/:token"_s
            << u"/auth/recover-password-token/abc%2B1"_s << QVariantMap{{u"token"_s, u"abc+1"_s}}
            << QVariantMap();
    }

    void matchesLocations()
    {
        QFETCH(QString, location);
        const RouteMatch match = RouteTable::application().match(location);
        QVERIFY(match.matched());
        QTEST(match.route->pattern, "pattern");
        // The location is kept as given, with its query and fragment; only path is cut down.
        QCOMPARE(match.location, location);
        QTEST(match.path, "path");
        QTEST(match.pathParameters, "pathParameters");
        QTEST(match.queryParameters, "queryParameters");
    }

    void leavesUnknownLocationsUnmatched_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("unknown") << u"/nowhere"_s;
        // Three segments, like /platform/:platform/:game, but the fixed first segment differs.
        QTest::newRow("too deep") << u"/matches/1/2"_s;
        // The empty segment after the slash does not count as a value for :id.
        QTest::newRow("missing parameter") << u"/match/"_s;
        QTest::newRow("empty segment") << u"/platform//zelda"_s;
        // A trailing slash is not trimmed, so this differs from /settings.
        QTest::newRow("trailing slash") << u"/settings/"_s;
        QTest::newRow("relative") << u"matches"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("absolute address") << u"https://example.com/matches"_s;
        // Malformed escapes have to end as no match.
        QTest::newRow("bad escapes") << u"/%zz/%"_s;
        // The same query matches behind /room; without a path there is nothing to match.
        QTest::newRow("only a query") << u"?fast=true"_s;
    }

    void leavesUnknownLocationsUnmatched()
    {
        QFETCH(QString, location);
        const RouteMatch match = RouteTable::application().match(location);
        QVERIFY(!match.matched());
        // A failed attempt must not leave values behind, as /platform//zelda might after a first
        // comparison with the game route.
        QVERIFY(match.pathParameters.isEmpty());
    }

    void buildsLocationsOfNamedRoutes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("pathParameters");
        QTest::addColumn<QVariantMap>("queryParameters");
        QTest::addColumn<QString>("location");

        QTest::newRow("plain") << u"matches"_s << QVariantMap() << QVariantMap() << u"/matches"_s;
        QTest::newRow("child") << u"edit-profile"_s << QVariantMap() << QVariantMap()
                               << u"/settings/edit-profile"_s;
        // The parameter is the number 7 and is written out as text.
        QTest::newRow("parameter") << u"Get platform games"_s << QVariantMap{{u"id"_s, 7}} << QVariantMap()
                                   << u"/platforms/7"_s;
        // The slash in the value becomes %2F. Left as it is, it would make four segments, and the
        // location would no longer match the game route.
        QTest::newRow("encoded parameters")
            << u"game"_s << QVariantMap{{u"platform"_s, 4}, {u"game"_s, u"a b/c"_s}} << QVariantMap()
            << u"/platform/4/a%20b%2Fc"_s;
        QTest::newRow("query") << u"room"_s << QVariantMap() << QVariantMap{{u"fast"_s, true}}
                               << u"/room?fast=true"_s;
        // A list repeats its key once for each entry. The space is written as %20 and the
        // ampersand as %26, so neither can be taken for a separator. QVariantMap sorts its keys,
        // which puts q before tag.
        QTest::newRow("encoded query") << u"search"_s << QVariantMap()
                                       << QVariantMap{{u"q"_s, u"a&b c"_s}, {u"tag"_s, QVariantList{1, 2}}}
                                       << u"/search?q=a%26b%20c&tag=1&tag=2"_s;
    }

    // Checks the text and then the way back: the built location must match the route of the same
    // name and return the same path parameters.
    void buildsLocationsOfNamedRoutes()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, pathParameters);
        QFETCH(QVariantMap, queryParameters);
        const std::optional<QString> location =
            RouteTable::application().locationOf(name, pathParameters, queryParameters);
        QVERIFY(location);
        QTEST(*location, "location");
        const RouteMatch match = RouteTable::application().match(*location);
        QCOMPARE(match.route->name, name);
        // Compared as text, because a number such as 7 goes in and the match may hold the string
        // "7".
        for (auto parameter = pathParameters.cbegin(); parameter != pathParameters.cend(); ++parameter)
            QCOMPARE(match.pathParameters.value(parameter.key()).toString(), parameter.value().toString());
    }

    void hasNoLocationForUnknownNamesOrMissingParameters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("pathParameters");
        QTest::newRow("unknown name") << u"nowhere"_s << QVariantMap();
        // Several routes have an empty name, / among them, so an empty name must not find the
        // first of these.
        QTest::newRow("empty name") << QString() << QVariantMap();
        QTest::newRow("missing parameter") << u"game"_s << QVariantMap{{u"platform"_s, 4}};
        // An empty value counts as missing. Filled in, it would give /platforms/, whose empty
        // segment matches no route.
        QTest::newRow("empty parameter") << u"Get platform games"_s << QVariantMap{{u"id"_s, QString()}};
    }

    void hasNoLocationForUnknownNamesOrMissingParameters()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, pathParameters);
        QVERIFY(!RouteTable::application().locationOf(name, pathParameters));
    }
};

// URLs are only compared and no page is loaded, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestRouteTable)
#include "tst_route_table.moc"
