/*
 * Drives a Router through go, push, replace, pop and the by-name calls, then compares the
 * resulting stack, log messages and observer records with expected values. Navigation is
 * asynchronous, so a test queues its calls, waits with SETTLE until the router is idle, and
 * usually reads the state only after that. Each test builds its own token source, logger and
 * router, so nothing carries over from one slot or data row to the next. Small helpers flatten the
 * stack into locations and the log into the messages of one level, which lets a whole sequence be
 * checked with a single comparison.
 */
#include "shell/route_redaction.h"
#include "shell/router.h"
#include "state/debug_capture.h"
#include "token_source.h"

#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;
using Kind = RouteChange::Kind;

namespace {

// Keeps a copy of every change in delivery order, so index 0 is the first navigation applied.
// Tests hold it by shared_ptr and can still read it after handing it to the router.
class RecordingObserver : public RouteObserver {
public:
    void didChange(const RouteChange &change) override { changes << change; }
    QList<RouteChange> changes;
};

// Throws on each notification, which shows whether an observer's exception is kept away from
// navigation and from the other observers.
class ThrowingObserver : public RouteObserver {
public:
    void didChange(const RouteChange &) override { throw std::runtime_error("observer broke"); }
};

// Lists the stack from bottom to top: the first string is the page a series of pops ends on, the
// last is the page now shown.
QStringList locationsOf(const Router &router)
{
    QStringList locations;
    for (const RouteEntry &entry : router.entries())
        locations << entry.match.location;
    return locations;
}

// Matches one level exactly rather than treating it as a threshold, so asking for debug leaves out
// info, warnings and errors. Messages stay in history order, which lets tests compare sequences.
QStringList messagesOf(const Logger &logger, LogLevel level)
{
    QStringList messages;
    for (const LogEntry &entry : logger.history()) {
        if (entry.level == level)
            messages << entry.message;
    }
    return messages;
}

} // namespace

// Waits until every navigation asked so far has been applied.
#define SETTLE(router) QTRY_VERIFY(!(router).isNavigating())

// Qt Test runs each private slot as a test. A slot ending in _data only fills a table, and the
// slot of the same name without that ending then runs once per row, fetching its columns by name;
// the column names in both must therefore agree.
class TestRouter : public QObject {
    Q_OBJECT

    struct Fixture {
        // The default is a signed-in user. Tests about visitors pass another state explicitly.
        explicit Fixture(TokenSource::State state = TokenSource::State::present)
            : token(state)
        {
        }
        // Declaration order matters: members are built from top to bottom and destroyed in
        // reverse, so the token source and the logger exist before the router that is made from
        // them and are destroyed after it.
        TokenSource token;
        Logger logger{u"router"_s};
        Router router{token.reader(), logger};
    };

private slots:
    // Builds the cross product of locations and token states: 5 rows for "/", 5 guest locations
    // times 5 states, and 5 signed-in locations times 5 states, 55 rows in total.
    void redirectsByToken_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<TokenSource::State>("token");
        QTest::addColumn<QString>("expected");

        using State = TokenSource::State;
        // Four ways of having no usable token. All of them must behave like a visitor, so a read
        // that fails may neither block a navigation nor let it through to a signed-in page.
        const QList<std::pair<const char *, State>> signedOut{{"absent", State::absent},
                                                              {"unreadable", State::unreadable},
                                                              {"empty", State::empty},
                                                              {"failing", State::failing}};
        const QStringList guestLocations{u"/welcome"_s, u"/login"_s, u"/register"_s, u"/recover-password"_s,
                                         u"/auth/recover-password-token/abc"_s};
        const QStringList signedInLocations{u"/matches"_s, u"/match/42"_s, u"/settings/edit-profile"_s,
                                            u"/room?fast=true"_s, u"/platforms/187"_s};

        // The row name joins location and state, as in "/login absent", which keeps names distinct
        // and shows at once which combination failed.
        const auto row = [](const QString &location, const char *token, State state,
                            const QString &expected) {
            QTest::addRow("%s %s", qPrintable(location), token) << location << state << expected;
        };
        row(u"/"_s, "present", State::present, u"/home-user"_s);
        for (const auto &[name, state] : signedOut)
            row(u"/"_s, name, state, u"/welcome"_s);
        // Guest pages are for visitors only: a signed-in user is sent home, while a visitor stays
        // at exactly the location asked for.
        for (const QString &location : guestLocations) {
            row(location, "present", State::present, u"/home-user"_s);
            for (const auto &[name, state] : signedOut)
                row(location, name, state, location);
        }
        // The mirror image of the guest rows: a signed-in user stays, query included, and a
        // visitor is sent to /welcome.
        for (const QString &location : signedInLocations) {
            row(location, "present", State::present, location);
            for (const auto &[name, state] : signedOut)
                row(location, name, state, u"/welcome"_s);
        }
    }

    void redirectsByToken()
    {
        QFETCH(QString, location);
        QFETCH(TokenSource::State, token);
        Fixture fixture(token);
        fixture.router.go(location);
        // SETTLE runs the event loop while it polls, which is what lets the pending token read
        // finish. On a timeout it fails the test and returns from the enclosing function, so it
        // belongs directly in a slot.
        SETTLE(fixture.router);
        // QTEST compares the value with the named column of the current row.
        QTEST(fixture.router.location(), "expected");
        QVERIFY(!fixture.router.notFound());
        // The last entry is the top of the stack, and the router's own pattern must describe that
        // entry. A failed notFound() check returns before this line, so the route pointer is
        // followed only for a location that did not end on the error page.
        QCOMPARE(fixture.router.entries().last().match.route->pattern, fixture.router.routePattern());
    }

    // Calling start() without a location begins at "/". That step is logged, then its redirect to
    // /welcome, and each of the two steps reads the token once, hence two finished reads.
    void logsEveryRedirectStep()
    {
        Fixture fixture(TokenSource::State::absent);
        fixture.router.start();
        SETTLE(fixture.router);
        QCOMPARE(fixture.router.location(), u"/welcome"_s);
        QCOMPARE(messagesOf(fixture.logger, LogLevel::info),
                 QStringList({u"Redirecting to /"_s, u"Redirecting to /welcome"_s}));
        QCOMPARE(fixture.token.finished(), 2);
    }

    // A start location that needs no redirect gives one log line and a stack of one entry, with no
    // home page put beneath it.
    void startsAtTheGivenLocation()
    {
        Fixture fixture;
        fixture.router.start(u"/matches"_s);
        SETTLE(fixture.router);
        QCOMPARE(locationsOf(fixture.router), QStringList({u"/matches"_s}));
        QCOMPARE(messagesOf(fixture.logger, LogLevel::info), QStringList({u"Redirecting to /matches"_s}));
    }

    // The rows contrast visitor and signed-in pages. An empty routeName is a valid result: the
    // reset and match routes have no name although they do have a page.
    void exposesTheTopRoute_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<TokenSource::State>("token");
        QTest::addColumn<QString>("routeName");
        QTest::addColumn<QString>("pageKey");
        QTest::addColumn<bool>("inShell");
        QTest::addColumn<bool>("backBar");
        QTest::addColumn<bool>("scrolls");

        using State = TokenSource::State;
        // The location asked for is "/", but the expected values describe the page it redirects
        // to.
        QTest::newRow("welcome") << u"/"_s << State::absent << u"welcome"_s << u"HomePage"_s << false << false
                                 << true;
        QTest::newRow("login") << u"/login"_s << State::absent << u"login"_s << u"LoginPage"_s << false
                               << true << true;
        QTest::newRow("register") << u"/register"_s << State::absent << u"register"_s << u"RegisterPage"_s
                                  << false << true << false;
        QTest::newRow("reset") << u"/auth/recover-password-token/t"_s << State::absent << QString()
                               << u"RecoverPasswordTokenPage"_s << false << true << true;
        QTest::newRow("home") << u"/"_s << State::present << u"home-user"_s << u"HomeUserPage"_s << true
                              << false << false;
        QTest::newRow("match") << u"/match/42"_s << State::present << QString() << u"MatchPage"_s << true
                               << false << false;
    }

    void exposesTheTopRoute()
    {
        QFETCH(QString, location);
        QFETCH(TokenSource::State, token);
        Fixture fixture(token);
        fixture.router.go(location);
        SETTLE(fixture.router);
        QTEST(fixture.router.routeName(), "routeName");
        QTEST(fixture.router.pageKey(), "pageKey");
        QTEST(fixture.router.inShell(), "inShell");
        QTEST(fixture.router.backBar(), "backBar");
        QTEST(fixture.router.scrolls(), "scrolls");
    }

    // A push leaves the entry beneath in place and puts a new one with its own id on top.
    void pushAddsOneEntry()
    {
        Fixture fixture;
        fixture.router.start();
        SETTLE(fixture.router);
        // A single entry has nothing beneath it to return to, so it cannot be popped.
        QVERIFY(!fixture.router.canPop());
        const quint64 firstEntry = fixture.router.entryId();

        // The spy is attached after the first navigation has settled, so the count of 1 below
        // belongs to the push alone.
        QSignalSpy changed(&fixture.router, &Router::locationChanged);
        const QVariantMap extra{{u"id"_s, 5}};
        fixture.router.push(u"/settings/edit-profile"_s, extra);
        SETTLE(fixture.router);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(locationsOf(fixture.router), QStringList({u"/home-user"_s, u"/settings/edit-profile"_s}));
        QVERIFY(fixture.router.canPop());
        QCOMPARE(fixture.router.extra(), QVariant(extra));
        QVERIFY(fixture.router.entryId() != firstEntry);
    }

    // Only the top entry is exchanged. It gets a new id and the new extra, while /home-user
    // beneath stays.
    void replaceSwapsTheTop()
    {
        Fixture fixture;
        fixture.router.start();
        // Queued without waiting for start(). The router has to apply the two in order for
        // /home-user to end up beneath /matches.
        fixture.router.push(u"/matches"_s);
        SETTLE(fixture.router);
        const quint64 pushedEntry = fixture.router.entryId();
        fixture.router.replace(u"/chat"_s, u"chat user"_s);
        SETTLE(fixture.router);
        QCOMPARE(locationsOf(fixture.router), QStringList({u"/home-user"_s, u"/chat"_s}));
        QCOMPARE(fixture.router.extra(), QVariant(u"chat user"_s));
        QVERIFY(fixture.router.entryId() != pushedEntry);
    }

    // A go rebuilds the stack from the target's parent routes. For example /platforms/187?page=2
    // gives /platforms with /platforms/187?page=2 on top; a location without a parent route, such
    // as /matches, gives one entry.
    void goResetsTheStackToTheChain_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("stack");
        QTest::newRow("settings child")
            << u"/settings/edit-profile"_s << QStringList({u"/settings"_s, u"/settings/edit-profile"_s});
        QTest::newRow("match form") << u"/new/match"_s << QStringList({u"/new"_s, u"/new/match"_s});
        QTest::newRow("platform games")
            << u"/platforms/187?page=2"_s << QStringList({u"/platforms"_s, u"/platforms/187?page=2"_s});
        QTest::newRow("top level") << u"/matches"_s << QStringList({u"/matches"_s});
    }

    // /chat and /search are pushed first so that the comparison also proves that go drops whatever
    // was on the stack before.
    void goResetsTheStackToTheChain()
    {
        QFETCH(QString, location);
        Fixture fixture;
        fixture.router.start();
        fixture.router.push(u"/chat"_s);
        fixture.router.push(u"/search"_s);
        const QVariantMap extra{{u"platformId"_s, 4}};
        fixture.router.go(location, extra);
        SETTLE(fixture.router);
        QTEST(locationsOf(fixture.router), "stack");
        // extra() reports the top entry, which is the location that was asked for.
        QCOMPARE(fixture.router.extra(), QVariant(extra));
        // A parent beneath its child gets neither the child's query nor its extra.
        if (fixture.router.entries().size() > 1) {
            QVERIFY(fixture.router.entries().first().match.queryParameters.isEmpty());
            QVERIFY(!fixture.router.entries().first().extra.isValid());
        }
    }

    // One go to /settings/media creates two entries. After the pop the top must carry the id that
    // /settings already had, which shows that the entry was uncovered and not created again.
    void popReturnsToTheEntryBeneath()
    {
        Fixture fixture;
        fixture.router.go(u"/settings/media"_s);
        SETTLE(fixture.router);
        const quint64 settingsEntry = fixture.router.entries().first().id;
        fixture.router.pop();
        SETTLE(fixture.router);
        QCOMPARE(locationsOf(fixture.router), QStringList({u"/settings"_s}));
        QCOMPARE(fixture.router.entryId(), settingsEntry);
        QCOMPARE(fixture.router.routeName(), u"settings"_s);
    }

    // Which entries keep a live page after each kind of step, and which of
    // those pages were already live before it (the rest are built anew).
    void livePagesFollowTheStack_data()
    {
        // Each step is a short text such as "push /matches" or "pop". The last step is the one
        // under test; those before it only set up the stack.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("live");
        QTest::addColumn<QStringList>("kept");

        // Builds a stack one page too deep for the limit. If the limit were 3, the pushes would be
        // m1 to m4 above /home-user, and the live pages afterwards m2, m3 and m4.
        QStringList deep;
        QStringList deepLive;
        for (int push = 1; push <= Router::livePageLimit + 1; ++push) {
            deep << u"push /match/m%1"_s.arg(push);
            if (push > 1)
                deepLive << u"/match/m%1"_s.arg(push);
        }
        // The page pushed last did not exist before the final step, so it is live but not kept.
        // With a limit of 3 that leaves m2 and m3.
        const QStringList deepKept = deepLive.mid(0, deepLive.size() - 1);
        // Popping the deepest page brings m1 back within the limit. With a limit of 3 the live
        // pages become m1, m2 and m3, of which only m2 and m3 were live before the pop.
        QStringList poppedLive{u"/match/m1"_s};
        poppedLive << deepLive.mid(0, deepLive.size() - 1);

        QTest::newRow("a push keeps the pages beneath")
            << QStringList{u"push /matches"_s, u"push /match/1"_s}
            << QStringList{u"/home-user"_s, u"/matches"_s, u"/match/1"_s}
            << QStringList{u"/home-user"_s, u"/matches"_s};
        QTest::newRow("a pop shows the page beneath as it was")
            << QStringList{u"push /matches"_s, u"push /match/1"_s, u"pop"_s}
            << QStringList{u"/home-user"_s, u"/matches"_s} << QStringList{u"/home-user"_s, u"/matches"_s};
        QTest::newRow("a replace ends the top page")
            << QStringList{u"push /matches"_s, u"replace /chat"_s} << QStringList{u"/home-user"_s, u"/chat"_s}
            << QStringList{u"/home-user"_s};
        QTest::newRow("a go ends every page")
            << QStringList{u"push /matches"_s, u"push /match/1"_s, u"go /settings/platforms"_s}
            << QStringList{u"/settings"_s, u"/settings/platforms"_s} << QStringList{};
        // Equal locations do not make equal pages: the second go creates an entry with a new id,
        // so nothing counts as kept.
        QTest::newRow("a go to the same location ends its page too")
            << QStringList{u"go /matches"_s, u"go /matches"_s} << QStringList{u"/matches"_s} << QStringList{};
        QTest::newRow("the same route twice has two pages")
            << QStringList{u"push /user/a"_s, u"push /user/b"_s}
            << QStringList{u"/home-user"_s, u"/user/a"_s, u"/user/b"_s}
            << QStringList{u"/home-user"_s, u"/user/a"_s};
        QTest::newRow("the oldest beyond the limit ends") << deep << deepLive << deepKept;
        // m1 is live again after the pop but was not live just before it, so it is left out of the
        // kept list.
        QTest::newRow("a pop to it builds the oldest anew")
            << (QStringList(deep) << u"pop"_s) << poppedLive << poppedLive.mid(1);
    }

    // Runs all steps but the last, records the live pages, runs the last step and compares. Pages
    // are matched by entry id, because one location can belong to different entries over time.
    void livePagesFollowTheStack()
    {
        QFETCH(QStringList, steps);
        Fixture fixture;
        fixture.router.start();
        SETTLE(fixture.router);
        // The text before the first space selects the call and the rest is the location. "pop"
        // contains no space, so its location is empty and it falls through to the final branch.
        const auto run = [&fixture](const QString &step) {
            const QString kind = step.section(u' ', 0, 0);
            const QString location = step.section(u' ', 1);
            if (kind == u"push")
                fixture.router.push(location);
            else if (kind == u"replace")
                fixture.router.replace(location);
            else if (kind == u"go")
                fixture.router.go(location);
            else
                fixture.router.pop();
        };
        // Maps the id of each live entry to its location. Ids are handled as doubles, which hold
        // whole numbers exactly up to 2^53, so distinct ids below that stay distinct.
        const auto livePages = [&fixture] {
            QMap<double, QString> pages;
            for (const RouteEntry &entry : fixture.router.entries()) {
                if (fixture.router.livePageIds().contains(QVariant(double(entry.id))))
                    pages.insert(double(entry.id), entry.match.location);
            }
            return pages;
        };
        for (const QString &step : steps.mid(0, steps.size() - 1))
            run(step);
        // Without this wait the snapshot could be taken while set-up steps are still queued, and
        // pages would be missing from the kept list.
        SETTLE(fixture.router);
        const QMap<double, QString> before = livePages();
        run(steps.last());
        SETTLE(fixture.router);

        QStringList live;
        QStringList kept;
        // Follows the router's own order, so the comparison checks order as well as content. A
        // live id without an entry on the stack would yield an empty location and fail the
        // comparison with the expected list.
        for (const QVariant &id : fixture.router.livePageIds()) {
            const QString location = livePages().value(id.toDouble());
            live << location;
            if (before.contains(id.toDouble()))
                kept << location;
        }
        QTEST(live, "live");
        QTEST(kept, "kept");
        QVERIFY(fixture.router.livePageIds().size() <= Router::livePageLimit);
        // The current entry must have a live page, and that page comes last in the list.
        QCOMPARE(fixture.router.livePageIds().last(), QVariant(fixture.router.entryIdValue()));
    }

    // Popping the only entry must leave no trace: no signal, the same id and the same stack. The
    // spy is attached after start() so that it counts only the pop.
    void popAtTheFirstPageDoesNothing()
    {
        Fixture fixture;
        fixture.router.start();
        SETTLE(fixture.router);
        const quint64 entry = fixture.router.entryId();
        QSignalSpy changed(&fixture.router, &Router::locationChanged);
        fixture.router.pop();
        SETTLE(fixture.router);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(fixture.router.entryId(), entry);
        QCOMPARE(locationsOf(fixture.router), QStringList({u"/home-user"_s}));
    }

    // With an empty stack the getters return neutral values: an empty location, no error page, and
    // 0 as the id that stands for no entry.
    void popBeforeAnyNavigationDoesNothing()
    {
        Fixture fixture;
        fixture.router.pop();
        QVERIFY(fixture.router.entries().isEmpty());
        QCOMPARE(fixture.router.location(), QString());
        QVERIFY(!fixture.router.notFound());
        QCOMPARE(fixture.router.entryId(), quint64(0));
    }

    // The first token read is the slowest; the navigations still land in the
    // order they were asked, each exactly once.
    void quickNavigationsApplyInOrder()
    {
        Fixture fixture;
        // One delay for each expected token read. The first is the longest, so a router that
        // applied navigations as their reads finished would put /matches after the others.
        fixture.token.delayReads({40, 0, 0, 0});
        QSignalSpy changed(&fixture.router, &Router::locationChanged);
        fixture.router.go(u"/matches"_s);
        fixture.router.push(u"/chat"_s, u"first"_s);
        fixture.router.push(u"/search"_s);
        fixture.router.pop();
        fixture.router.replace(u"/notifications"_s);
        // The event loop has not run since the calls were made, so the work must still be pending
        // here.
        QVERIFY(fixture.router.isNavigating());
        SETTLE(fixture.router);
        // Traced in order: /matches; /matches, /chat; /matches, /chat, /search; the pop removes
        // /search; the replace exchanges /chat for /notifications.
        QCOMPARE(locationsOf(fixture.router), QStringList({u"/matches"_s, u"/notifications"_s}));
        // Five calls give five signals but only four token reads, because the pop goes back to an
        // entry that was already admitted.
        QCOMPARE(changed.size(), 5);
        QCOMPARE(fixture.token.finished(), 4);
    }

    // /login redirects a signed-in user to /home-user, and the push stays a push: a second home
    // entry is added on top. Had the redirect turned it into a go, the stack would hold one entry.
    void aRedirectedNavigationKeepsItsKind()
    {
        Fixture fixture;
        fixture.router.start();
        fixture.router.push(u"/login"_s);
        SETTLE(fixture.router);
        QCOMPARE(locationsOf(fixture.router), QStringList({u"/home-user"_s, u"/home-user"_s}));
    }

    // The platform segment must be a plain decimal whole number and also a platform the router
    // accepts: 2 and -4 are numbers and still lead home, while 4 and 80 pass. In the "blank" row
    // %20 decodes to a leading space, which a lenient number parser would skip.
    void aGameWhosePlatformIsNotANumberGoesHome_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number") << u"/platform/4/the-witcher-3"_s << u"/platform/4/the-witcher-3"_s;
        QTest::newRow("letters") << u"/platform/pc/the-witcher-3"_s << u"/home-user"_s;
        QTest::newRow("trailing letters") << u"/platform/4x/zelda"_s << u"/home-user"_s;
        QTest::newRow("fraction") << u"/platform/4.5/zelda"_s << u"/home-user"_s;
        QTest::newRow("blank") << u"/platform/%204/zelda"_s << u"/home-user"_s;
        QTest::newRow("sign only") << u"/platform/-/zelda"_s << u"/home-user"_s;
        QTest::newRow("too big") << u"/platform/99999999999999999999/zelda"_s << u"/home-user"_s;
        QTest::newRow("hexadecimal") << u"/platform/0x10/zelda"_s << u"/home-user"_s;
        QTest::newRow("outside the catalogue") << u"/platform/2/zelda"_s << u"/home-user"_s;
        QTest::newRow("negative") << u"/platform/-4/zelda"_s << u"/home-user"_s;
        QTest::newRow("oldest xbox") << u"/platform/80/halo"_s << u"/platform/80/halo"_s;
    }

    void aGameWhosePlatformIsNotANumberGoesHome()
    {
        QFETCH(QString, location);
        Fixture fixture;
        fixture.router.go(location);
        SETTLE(fixture.router);
        QTEST(fixture.router.location(), "expected");
    }

    // The type of the extra counts, not just whether it converts. QVariant can turn the text
    // "187", the value 4.5 and true into an int, yet these must be refused; a double is accepted
    // only when it is whole, such as 4.0.
    void searchGameWithoutAnIntegerExtraGoesToNew_data()
    {
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << QVariant(187) << u"/search-game"_s;
        QTest::newRow("whole double") << QVariant(4.0) << u"/search-game"_s;
        QTest::newRow("none") << QVariant() << u"/new"_s;
        QTest::newRow("text") << QVariant(u"187"_s) << u"/new"_s;
        QTest::newRow("fraction") << QVariant(4.5) << u"/new"_s;
        QTest::newRow("boolean") << QVariant(true) << u"/new"_s;
        QTest::newRow("map") << QVariant(QVariantMap{{u"platformId"_s, 4}}) << u"/new"_s;
    }

    void searchGameWithoutAnIntegerExtraGoesToNew()
    {
        QFETCH(QVariant, extra);
        Fixture fixture;
        fixture.router.start();
        fixture.router.push(u"/search-game"_s, extra);
        SETTLE(fixture.router);
        QTEST(fixture.router.location(), "expected");
        // Whether the page opens or the redirect to /new applies, the push adds exactly one entry
        // above the start page.
        QCOMPARE(fixture.router.entries().size(), 2);
    }

    // Covers an unmatched path, a path without a leading slash, an empty string, malformed percent
    // escapes, and a known route whose parameter is empty.
    void anUnknownLocationShowsTheErrorPage_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("unknown") << u"/nowhere/at/all?x=1"_s;
        QTest::newRow("relative") << u"matches"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("bad escapes") << u"/%zz%"_s;
        QTest::newRow("missing parameter") << u"/match/"_s;
    }

    void anUnknownLocationShowsTheErrorPage()
    {
        QFETCH(QString, location);
        Fixture fixture;
        fixture.router.go(location);
        SETTLE(fixture.router);
        QVERIFY(fixture.router.notFound());
        // The location is kept exactly as asked, malformed escapes included, while everything that
        // would come from a matched route is empty.
        QCOMPARE(fixture.router.location(), location);
        QCOMPARE(fixture.router.pageKey(), QString());
        QCOMPARE(fixture.router.routePattern(), QString());
        QVERIFY(!fixture.router.inShell());
        QVERIFY(fixture.router.pathParameters().isEmpty());

        // The error page is no dead end: the next valid navigation clears the flag and shows a
        // normal page.
        fixture.router.go(u"/"_s);
        SETTLE(fixture.router);
        QVERIFY(!fixture.router.notFound());
        QCOMPARE(fixture.router.location(), u"/home-user"_s);
    }

    // The token decides before the error page does, so a visitor does not learn whether a location
    // exists and ends on /welcome.
    void anUnknownLocationLeadsAVisitorToWelcome()
    {
        Fixture fixture(TokenSource::State::absent);
        fixture.router.go(u"/nowhere"_s);
        SETTLE(fixture.router);
        QVERIFY(!fixture.router.notFound());
        QCOMPARE(fixture.router.location(), u"/welcome"_s);
    }

    // A query takes no part in choosing the route. location() retains it, while path() and
    // routePattern() leave it out.
    void theRoomWithAQueryIsTheRoom()
    {
        Fixture fixture;
        fixture.router.go(u"/room?fast=true"_s);
        SETTLE(fixture.router);
        QCOMPARE(fixture.router.routeName(), u"room"_s);
        QCOMPARE(fixture.router.pageKey(), u"LiveRoomPage"_s);
        QCOMPARE(fixture.router.routePattern(), u"/room"_s);
        QCOMPARE(fixture.router.path(), u"/room"_s);
        QCOMPARE(fixture.router.location(), u"/room?fast=true"_s);
        QCOMPARE(fixture.router.queryParameters(), QVariantMap({{u"fast"_s, u"true"_s}}));
    }

    void parametersArePercentDecoded()
    {
        Fixture fixture;
        // The path part decodes %C3%BC to ü, %27 to an apostrophe and %20 to a space. In the query
        // a bare plus means a space and %2B a real plus, so "a%2Bb+c" becomes "a+b c"; decoding
        // the percent escapes before replacing pluses would lose that difference.
        fixture.router.go(u"/platform/4/j%C3%BCrgen%27s%20quest?tab=a%2Bb+c"_s);
        SETTLE(fixture.router);
        QCOMPARE(fixture.router.pathParameters(),
                 QVariantMap({{u"platform"_s, u"4"_s}, {u"game"_s, u"jürgen's quest"_s}}));
        QCOMPARE(fixture.router.queryParameters(), QVariantMap({{u"tab"_s, u"a+b c"_s}}));
    }

    void navigatesByName()
    {
        Fixture fixture;
        // The parameter "a b/c" is escaped to a%20b%2Fc when the location is built. Left as it is,
        // its slash would split the path into one more segment and the location would no longer
        // match the route.
        fixture.router.goNamed(u"game"_s, {{u"platform"_s, 4}, {u"game"_s, u"a b/c"_s}},
                               {{u"from"_s, u"home"_s}}, 7);
        SETTLE(fixture.router);
        QCOMPARE(fixture.router.location(), u"/platform/4/a%20b%2Fc?from=home"_s);
        QCOMPARE(fixture.router.pathParameters().value(u"game"_s), QVariant(u"a b/c"_s));
        QCOMPARE(fixture.router.extra(), QVariant(7));

        fixture.router.pushNamed(u"Get platform games"_s, {{u"id"_s, 187}});
        SETTLE(fixture.router);
        QCOMPARE(locationsOf(fixture.router),
                 QStringList({u"/platform/4/a%20b%2Fc?from=home"_s, u"/platforms/187"_s}));
        // locationOf() only builds the text and does not navigate. The boolean is written as the
        // word true.
        QCOMPARE(fixture.router.locationOf(u"room"_s, {}, {{u"fast"_s, true}}), u"/room?fast=true"_s);
    }

    // A known name with a missing parameter is refused just like an unknown name: "game" needs
    // both platform and game, and only platform is given.
    void anUnknownNameGoesNowhere()
    {
        Fixture fixture;
        fixture.router.start();
        SETTLE(fixture.router);
        QSignalSpy changed(&fixture.router, &Router::locationChanged);
        fixture.router.goNamed(u"nowhere"_s);
        fixture.router.pushNamed(u"game"_s, {{u"platform"_s, 4}});
        SETTLE(fixture.router);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(fixture.router.locationOf(u"nowhere"_s), QString());
        // One warning for each failed lookup: the goNamed, the pushNamed and the locationOf call.
        QCOMPARE(messagesOf(fixture.logger, LogLevel::warning).size(), 3);
    }

    // The visitor stays on the reset page, whereas the signed-in user is redirected away from it.
    // The token is part of the requested location in both cases, so both paths need checking.
    void theResetTokenNeverReachesLogsOrObservers_data()
    {
        QTest::addColumn<TokenSource::State>("token");
        QTest::newRow("visitor stays") << TokenSource::State::absent;
        QTest::newRow("signed in goes home") << TokenSource::State::present;
    }

    void theResetTokenNeverReachesLogsOrObservers()
    {
        QFETCH(TokenSource::State, token);
        // Holds an escaped slash, so its raw and decoded forms differ. The checks below search for
        // "s3cr", which comes before the escape and so occurs in both.
        const QString secret = u"s3cr%2Ft-r3set"_s;
        // Created before the fixture so that output is gathered from the router's construction
        // onwards.
        DebugCapture output;
        Fixture fixture(token);
        auto observer = std::make_shared<RecordingObserver>();
        fixture.router.addObserver(observer);
        fixture.router.go(u"/auth/recover-password-token/"_s + secret + u"?lang=es"_s);
        // The token is followed by a further segment here, and it has to be hidden in this longer
        // path as well.
        fixture.router.push(u"/auth/recover-password-token/"_s + secret + u"/more"_s);
        SETTLE(fixture.router);
        fixture.router.go(u"/login"_s);
        SETTLE(fixture.router);

        // Shows that the step was logged, in redacted form; without this the searches below would
        // also pass on an empty log.
        QVERIFY(messagesOf(fixture.logger, LogLevel::info)
                    .contains(u"Redirecting to /auth/recover-password-token/[REDACTED]"_s));
        for (const LogEntry &entry : fixture.logger.history())
            QVERIFY2(!entry.message.contains(u"s3cr"_s), qPrintable(entry.message));
        for (const QString &line : output.lines())
            QVERIFY2(!line.contains(u"s3cr"_s), qPrintable(line));

        // The loop below would pass without checking anything if no change had been delivered.
        QVERIFY(!observer->changes.isEmpty());
        // as_const keeps the range-for from detaching the list, which could copy it.
        for (const RouteChange &change : std::as_const(observer->changes)) {
            // A change describes up to two pages, the new one and the one left behind; the first
            // navigation has no previous page.
            QList<RouteSnapshot> snapshots{change.current};
            if (change.previous)
                snapshots << *change.previous;
            for (const RouteSnapshot &snapshot : snapshots) {
                QVERIFY2(!snapshot.location.contains(u"s3cr"_s), qPrintable(snapshot.location));
                // Parameter values are held apart from the location, so a redacted location says
                // nothing about them.
                for (const QVariant &value : snapshot.pathParameters)
                    QVERIFY(!value.toString().contains(u"s3cr"_s));
            }
        }
    }

    // A friend's profile is opened by his user id; the observers (the
    // navigation breadcrumbs of error reports) and the route log see the
    // route's placeholder, the page sees the id.
    void aProfileNamesNoOneInLogsOrObservers()
    {
        DebugCapture output;
        Fixture fixture;
        auto observer = std::make_shared<RecordingObserver>();
        fixture.router.addObserver(observer);
        fixture.router.start();
        fixture.router.push(u"/user/friend-SECRET-42?tab=games"_s);
        SETTLE(fixture.router);
        // Redaction applies to what is reported, not to the router's own state: the page needs the
        // real id to load the profile.
        QCOMPARE(fixture.router.pathParameters().value(u"id"_s), QVariant(u"friend-SECRET-42"_s));
        fixture.router.pop();
        SETTLE(fixture.router);

        // The changes are start, push and pop. The profile is the current page in the second and
        // the previous page in the third, so both sides are checked.
        QCOMPARE(observer->changes.size(), 3);
        QCOMPARE(observer->changes.at(1).current.location, u"/user/:id?tab=games"_s);
        QCOMPARE(observer->changes.at(1).current.pathParameters, QVariantMap({{u"id"_s, u":id"_s}}));
        QCOMPARE(observer->changes.at(2).previous->location, u"/user/:id?tab=games"_s);
        for (const LogEntry &entry : fixture.logger.history())
            QVERIFY2(!entry.message.contains(u"SECRET"_s), qPrintable(entry.message));
        for (const QString &line : output.lines())
            QVERIFY2(!line.contains(u"SECRET"_s), qPrintable(line));
        QVERIFY(messagesOf(fixture.logger, LogLevel::debug)
                    .contains(u"Route opened: name \"/user/:id\", location \"/user/:id?tab=games\", "
                              "arguments {id: :id, tab: games}"_s));
    }

    // The same navigation has two views. The page gets the decoded token, "s3cr/t", and location()
    // keeps the escaped text, while observers and the route log get [REDACTED] with the query left
    // readable.
    void theResetPageReceivesItsTokenUnchanged()
    {
        Fixture fixture(TokenSource::State::absent);
        auto observer = std::make_shared<RecordingObserver>();
        fixture.router.addObserver(observer);
        fixture.router.go(u"/auth/recover-password-token/s3cr%2Ft?lang=es"_s);
        SETTLE(fixture.router);
        QCOMPARE(fixture.router.pageKey(), u"RecoverPasswordTokenPage"_s);
        QCOMPARE(fixture.router.pathParameters().value(u"token"_s), QVariant(u"s3cr/t"_s));
        QCOMPARE(fixture.router.location(), u"/auth/recover-password-token/s3cr%2Ft?lang=es"_s);
        // Only one navigation took place, so the single change has to be the one carrying the
        // redacted values.
        QCOMPARE(observer->changes.size(), 1);
        QCOMPARE(observer->changes.first().current.location,
                 u"/auth/recover-password-token/[REDACTED]?lang=es"_s);
        QCOMPARE(observer->changes.first().current.pathParameters,
                 QVariantMap({{u"token"_s, u"[REDACTED]"_s}}));
        QCOMPARE(
            messagesOf(fixture.logger, LogLevel::debug),
            QStringList({u"Route opened: name \"/auth/recover-password-token/:token\", location "
                         "\"/auth/recover-password-token/[REDACTED]?lang=es\", arguments {token: [REDACTED], "
                         "lang: es}"_s}));
    }

    // Follows one page of each kind through start, push, replace and pop, and checks that each
    // change names both the page left and the page entered.
    void observersAndTheRouteLogSeeEveryChange()
    {
        Fixture fixture;
        auto observer = std::make_shared<RecordingObserver>();
        fixture.router.addObserver(observer);
        fixture.router.start();
        fixture.router.push(u"/match/42?tab=chat"_s);
        fixture.router.replace(u"/matches"_s);
        fixture.router.pop();
        SETTLE(fixture.router);

        // The size is checked first because the at() calls below require an index within the list.
        QCOMPARE(observer->changes.size(), 4);
        const QList<Kind> kinds{Kind::go, Kind::push, Kind::replace, Kind::pop};
        for (qsizetype index = 0; index < kinds.size(); ++index)
            QCOMPARE(observer->changes.at(index).kind, kinds.at(index));
        QVERIFY(!observer->changes.at(0).previous);
        QCOMPARE(observer->changes.at(0).current.name, u"home-user"_s);
        QCOMPARE(observer->changes.at(1).previous->name, u"home-user"_s);
        QCOMPARE(observer->changes.at(1).current.pattern, u"/match/:id"_s);
        QCOMPARE(observer->changes.at(1).current.pathParameters, QVariantMap({{u"id"_s, u"42"_s}}));
        QCOMPARE(observer->changes.at(1).current.queryParameters, QVariantMap({{u"tab"_s, u"chat"_s}}));
        QCOMPARE(observer->changes.at(2).previous->location, u"/match/42?tab=chat"_s);
        QCOMPARE(observer->changes.at(2).current.name, u"matches"_s);
        QCOMPARE(observer->changes.at(3).previous->name, u"matches"_s);
        QCOMPARE(observer->changes.at(3).current.name, u"home-user"_s);

        // A route without a name is logged under its pattern, which is why the match line has
        // "/match/:id" where the others have a name.
        const QString home = u"name \"home-user\", location \"/home-user\", arguments {}"_s;
        const QString match =
            u"name \"/match/:id\", location \"/match/42?tab=chat\", arguments {id: 42, tab: chat}"_s;
        const QString matches = u"name \"matches\", location \"/matches\", arguments {}"_s;
        // Four changes give five lines. The push closes nothing since home stays beneath it, the
        // replace closes one page and opens another, and the pop only closes, because the page it
        // uncovers was opened earlier.
        QCOMPARE(
            messagesOf(fixture.logger, LogLevel::debug),
            QStringList({u"Route opened: "_s + home, u"Route opened: "_s + match, u"Route closed: "_s + match,
                         u"Route opened: "_s + matches, u"Route closed: "_s + matches}));
    }

    void aFailingObserverStopsNothing()
    {
        Fixture fixture;
        // Registered before the recording observer, so that one is probably notified only if the
        // exception is caught for each observer separately.
        fixture.router.addObserver(std::make_shared<ThrowingObserver>());
        auto observer = std::make_shared<RecordingObserver>();
        fixture.router.addObserver(observer);
        fixture.router.start();
        fixture.router.push(u"/chat"_s);
        SETTLE(fixture.router);
        QCOMPARE(locationsOf(fixture.router), QStringList({u"/home-user"_s, u"/chat"_s}));
        QCOMPARE(observer->changes.size(), 2);
        // One error per change: start and push each made the first observer throw.
        QCOMPARE(messagesOf(fixture.logger, LogLevel::error).size(), 2);
    }

    // Two routes that redirect to each other can never settle by themselves, so the router has to
    // stop counting at its limit and show the error page.
    void endlessRedirectsEndOnTheErrorPage()
    {
        RouteDefinition ping;
        ping.pattern = u"/ping"_s;
        ping.inShell = true;
        ping.redirect = [](const RouteMatch &, const QVariant &) {
            return std::optional<QString>(u"/pong"_s);
        };
        // A copy of ping in which only the pattern and the redirect are changed.
        RouteDefinition pong = ping;
        pong.pattern = u"/pong"_s;
        pong.redirect = [](const RouteMatch &, const QVariant &) {
            return std::optional<QString>(u"/ping"_s);
        };
        TokenSource token(TokenSource::State::present);
        Logger logger;
        // A table with just these two routes is passed in, so the test does not depend on the
        // application's own routes.
        Router router(token.reader(), logger, RouteTable({ping, pong}));
        router.go(u"/ping"_s);
        SETTLE(router);
        QVERIFY(router.notFound());
        // One line for the location asked for and one for each redirect followed; a limit of 5
        // would give 6 lines.
        QCOMPARE(messagesOf(logger, LogLevel::info).size(), Router::redirectLimit + 1);
        QCOMPARE(messagesOf(logger, LogLevel::warning), QStringList({u"Too many redirects from /ping"_s}));
    }

    // Deletes the router while a token read is pending and another navigation is queued behind it.
    // The read may finish, but nothing may continue on the deleted router and the queued push must
    // not start its own read.
    void theRouterMayGoAwayWhileATokenIsRead()
    {
        TokenSource token(TokenSource::State::present);
        token.delayReads({20});
        Logger logger;
        // Allocated by hand so that the test decides when it is destroyed. The token source and
        // the logger are locals of the slot and outlive it.
        auto *router = new Router(token.reader(), logger);
        router->go(u"/matches"_s);
        router->push(u"/chat"_s);
        // Only the go has begun its read. The push waits its turn, which is how the order of
        // navigations is kept.
        QCOMPARE(token.started(), 1);
        delete router;
        QTRY_COMPARE(token.finished(), 1);
        // Gives events posted by the finished read a chance to run before the final count, so a
        // late start of the push would be noticed.
        QCoreApplication::processEvents();
        QCOMPARE(token.started(), 1);
    }
};

// Creates a QCoreApplication without a GUI, which supplies the event loop that SETTLE and the
// delayed token reads depend on.
QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
