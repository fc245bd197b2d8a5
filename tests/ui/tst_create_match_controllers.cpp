/*
 * Drives the controllers behind the create-match screens, from game and partner search to the
 * wizard and the form's submission, and checks both what they expose and which requests reach the
 * session's server. initTestCase() starts that server, points the configuration at it and
 * registers the shared holders; init() brings session and holders back to a known state. Replies
 * arrive through the event loop, so tests wait for a condition instead of reading a result
 * straight after a call. Faults are set on the server before the action that is meant to meet
 * them.
 */
#include "app/locator_registration.h"
#include "core/configuration.h"
#include "core/debug_output.h"
#include "i18n/locale_settings.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "shell/session_token.h"
#include "state/matches/match_minutes_cubit.h"
#include "state/matches/match_users_cubit.h"
#include "state/service_session.h"
#include "ui/components/alerts.h"
#include "ui/matches/create/create_match_wizard.h"
#include "ui/matches/create/match_form_route.h"
#include "ui/matches/create/match_form_submit.h"
#include "ui/matches/create/partner_search.h"
#include "ui/matches/search/game_search.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The registry is process-wide: a holder fetched here is the same object the controllers use,
// which lets tests prepare invited players or minutes from outside and read them back.
ServiceLocator &locator()
{
    return ServiceLocator::instance();
}

// Picks one field out of each result map. A map without the key adds an empty text, so the list is
// as long as the results and an unexpected hit cannot go unnoticed.
QStringList resultNames(const QVariantList &results, const QString &key)
{
    QStringList names;
    for (const QVariant &result : results)
        names << result.toMap().value(key).toString();
    return names;
}

} // namespace

// The create-match screens' controllers against the stand-in, with the
// locator's real holders and router.
class TestCreateMatchControllers : public QObject {
    Q_OBJECT

private slots:
    // The server has to run first, because its base URL goes into the configuration. Both API
    // addresses point to it, so requests to the games database can be counted and made to fail
    // like the others. If the start fails, QtTest runs none of the tests.
    void initTestCase()
    {
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        Configuration::instance().loadFromText(u"API_URL="_s + m_session.server().baseUrl() +
                                               u"\nRAWG_API_URL="_s + m_session.server().baseUrl() +
                                               u"\nRAWG_API_KEY=test-key"_s);
        serviceLocatorInit();
        cubitServiceLocatorInit();
        locator().registerSingleton(std::make_shared<Router>(&getToken));
    }

    // Runs before each test and each data row. Invited players, minutes and the alert live in
    // shared objects that outlast the controllers, so without this a test would begin with what
    // the previous one left there.
    void init()
    {
        m_session.reset();
        m_session.signIn(u"ana"_s);
        Alerts::instance().close();
        locator().get<MatchUsersCubit>().restore();
        locator().get<MatchMinutesCubit>().restoreMinutes();
    }

    // Each edit starts its own timer and raises pendingEdits(); a timer that runs out lowers it,
    // and a search goes out when it reaches zero. Three quick edits must therefore send one
    // request, for the last text.
    void quickEditsSendOneSearchAfterThePause()
    {
        GameSearch search;
        search.setPlatformId(4);
        search.start();
        QCOMPARE(search.area(), GameSearch::Recommendations);
        // The recommendations have to be settled before the recorded requests are cleared, so that
        // their request and reply do not mix with those of the edits.
        QVERIFY(waitUntil([&] { return search.recommendationsOutcome() != GameSearch::Waiting; }));
        m_session.server().clearRequests();

        // What the rebuilds show, with the edits still pending at each.
        QList<QPair<int, GameSearch::Area>> shown;
        connect(&search, &GameSearch::areaChanged, &search,
                [&] { shown << qMakePair(search.pendingEdits(), search.area()); });
        // Three edits give two area changes: the first timer leaves 2 pending and hides the area,
        // the second leaves 1 with the area already hidden and so emits nothing, and the third
        // reaches 0 and shows the results.
        search.edit(u"M"_s);
        search.edit(u"Mi"_s);
        search.edit(u"Min"_s);
        QCOMPARE(search.pendingEdits(), 3);
        QVERIFY(waitUntil([&] { return search.resultsOutcome() == GameSearch::Listed; }));
        // The earlier timers only count down and hide the area; the last one searches.
        const QList<QPair<int, GameSearch::Area>> expected{{2, GameSearch::Nothing},
                                                           {0, GameSearch::Results}};
        QCOMPARE(shown, expected);
        QCOMPARE(search.area(), GameSearch::Results);
        QCOMPARE(m_session.requestCount("GET", "/api/games"), 1);
        QCOMPARE(resultNames(search.results(), u"name"_s), QStringList{u"Minecraft"_s});

        // Choosing passes on the result's whole map by signal, and a later step reads the id from
        // it.
        QSignalSpy chosen(&search, &GameSearch::gameChosen);
        search.chooseResult(0);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toMap().value(u"id"_s).toLongLong(), 22509);
    }

    // Both texts find nothing, and their length decides the explanation: three characters get the
    // hint, four get the message about an empty search.
    void emptyResultsExplainThemselves_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("three characters") << u"zzz"_s << u"CREATE_MATCH.SEARCH_HINT"_s;
        QTest::newRow("four characters") << u"zzzz"_s << u"CREATE_MATCH.EMPTY_SEARCH"_s;
    }

    void emptyResultsExplainThemselves()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        GameSearch search;
        search.setPlatformId(4);
        search.start();
        search.edit(text);
        QVERIFY(waitUntil([&] { return search.resultsOutcome() == GameSearch::Empty; }));
        QCOMPARE(search.emptyResultsKey(), key);
    }

    // A failed search has an outcome of its own, apart from an empty one. Clearing the text then
    // leaves the results area and asks for the recommendations again.
    void aFailedSearchSaysSoAndClearingBringsTheRecommendationsBack()
    {
        m_session.failRequests("GET", "/api/games");
        GameSearch search;
        search.setPlatformId(4);
        search.start();
        search.edit(u"Portal"_s);
        QVERIFY(waitUntil([&] { return search.resultsOutcome() == GameSearch::Failed; }));

        // Drops the request sent by start(), so the single one counted below has to come from
        // clearing the text.
        m_session.server().clearRequests();
        search.edit(QString());
        QVERIFY(waitUntil([&] { return search.area() == GameSearch::Recommendations; }));
        QVERIFY(waitUntil([&] { return m_session.requestCount("GET", "/match/latest-games/4") == 1; }));
    }

    // Failed recommendations end their wait; a retry asks once more and lists them.
    void failedRecommendationsWaitForARetry()
    {
        // With "times" set to 1 the fault is used up by the first request, and the retry gets the
        // normal reply.
        m_session.server().addFault(
            QJsonObject{{"method", "GET"}, {"path", "/match/latest-games/4"}, {"status", 500}, {"times", 1}});
        GameSearch search;
        search.setPlatformId(4);
        search.start();
        QVERIFY(waitUntil([&] { return search.recommendationsOutcome() == GameSearch::Failed; }));
        QCOMPARE(m_session.requestCount("GET", "/match/latest-games/4"), 1);

        search.retryRecommendations();
        // Read directly after the call, before the event loop can deliver a reply: a retry has to
        // go back to waiting at once.
        QCOMPARE(search.recommendationsOutcome(), GameSearch::Waiting);
        QVERIFY(waitUntil([&] { return search.recommendationsOutcome() == GameSearch::Listed; }));
        QCOMPARE(m_session.requestCount("GET", "/match/latest-games/4"), 2);
        QVERIFY(!search.recommendations().isEmpty());

        // Nothing failed: a retry asks nothing.
        search.retryRecommendations();
        QCOMPARE(search.recommendationsOutcome(), GameSearch::Listed);
        QCOMPARE(m_session.requestCount("GET", "/match/latest-games/4"), 2);
    }

    // Recommendations name their fields differently from search results. gameId, name and
    // background are handed over as id, name and background_image, so the receiver of gameChosen
    // reads the same keys whichever list the game came from.
    void aRecommendationIsHandedOverByItsGamesDatabaseId()
    {
        GameSearch search;
        search.setPlatformId(4);
        search.start();
        QVERIFY(waitUntil([&] { return search.recommendationsOutcome() == GameSearch::Listed; }));
        const QVariantMap first = search.recommendations().first().toMap();
        QSignalSpy chosen(&search, &GameSearch::gameChosen);
        search.chooseRecommendation(0);
        const QVariantMap game = chosen.first().first().toMap();
        QCOMPARE(game.value(u"id"_s), first.value(u"gameId"_s));
        QCOMPARE(game.value(u"name"_s), first.value(u"name"_s));
        QCOMPARE(game.value(u"background_image"_s), first.value(u"background"_s));
    }

    // The reply for "car" is held back for 1500 ms while "br" is asked and answered. When the old
    // reply arrives, it must neither replace the newer hits nor change the searching state.
    void aSlowReplyToAnOlderTextIsDropped()
    {
        m_session.server().addFault(QJsonObject{
            {"method", "GET"}, {"path", "/user/search-to-invite/car"}, {"delayMs", 1500}, {"times", 1}});
        PartnerSearch search;
        search.changeText(u"car"_s);
        QVERIFY(search.searching());
        // The first request must have reached the server before the text changes. Otherwise "car"
        // could be dropped within the typing pause, and no late reply would exist to test.
        QVERIFY(waitUntil([&] { return m_session.requestCount("GET", "/user/search-to-invite/car") == 1; }));
        search.changeText(u"br"_s);
        QVERIFY(waitUntil([&] { return !search.searching(); }));
        QCOMPARE(resultNames(search.results(), u"username"_s), QStringList{u"bruno"_s});
        QVERIFY(search.showsResults());
        // Longer than the 1500 ms delay, so the old reply has had time to arrive when the results
        // are read again.
        QTest::qWait(2000);
        QCOMPARE(resultNames(search.results(), u"username"_s), QStringList{u"bruno"_s});
        QVERIFY(!search.searching());
    }

    // Emptying the text cancels the planned search and brings the invited players back at once,
    // without waiting for the pause to end. One player is invited beforehand so that there is
    // something to bring back.
    void aTextEmptiedWithinThePauseSendsNothing()
    {
        locator().get<MatchUsersCubit>().addUser(
            ChatUser{u"x"_s, u"Xena"_s, u"https://cdn.test/x.png"_s, u"xena"_s});
        PartnerSearch search;
        search.changeText(u"b"_s);
        search.changeText(u"br"_s);
        QVERIFY(!search.showsInvited());
        search.changeText(QString());
        QVERIFY(!search.searching());
        QVERIFY(search.showsInvited());
        // Gives the timers of both edits time to run out, since a search still planned would
        // otherwise go out after the count was taken.
        QTest::qWait(800);
        QCOMPARE(m_session.requestCount("GET", "/user/search-to-invite/"), 0);
    }

    // The hits for "br" stay on show when the request for "bru" fails, and the error goes to the
    // debug output instead.
    void aFailedSearchKeepsTheHits()
    {
        PartnerSearch search;
        search.changeText(u"br"_s);
        QVERIFY(waitUntil([&] { return !search.searching(); }));
        m_session.failRequests("GET", "/user/search-to-invite/bru");
        QStringList written;
        // The sink writes into a local list by reference, so the previous one, returned by
        // setSink(), has to be put back before that list goes out of scope.
        const auto previous = DebugOutput::setSink([&written](const QString &line) { written << line; });
        search.changeText(u"bru"_s);
        QVERIFY(waitUntil([&] { return !search.searching(); }));
        DebugOutput::setSink(previous);
        QCOMPARE(resultNames(search.results(), u"username"_s), QStringList{u"bruno"_s});
        QVERIFY(std::any_of(written.begin(), written.end(), [](const QString &line) {
            return line.startsWith(u"Error searching user: "_s);
        }));
    }

    // The same player is chosen in two rounds and must end up in the list once. A selection also
    // clears the text and the hits and emits fieldReset once, which leaves the invited players
    // showing.
    void aPlayerIsInvitedOnceAndTheListEmptiesWhenTheSearchGoes()
    {
        auto &invited = locator().get<MatchUsersCubit>();
        {
            // The inner block ends the search's life while the shared list stays reachable, so the
            // last check can see that destroying the search empties it.
            PartnerSearch search;
            for (int round = 0; round < 2; ++round) {
                search.changeText(u"br"_s);
                QVERIFY(waitUntil([&] { return search.showsResults(); }));
                // Created anew in each round and after the hits have arrived, so it counts the
                // reset of this selection alone.
                QSignalSpy reset(&search, &PartnerSearch::fieldReset);
                search.select(0);
                QCOMPARE(reset.size(), 1);
                QCOMPARE(search.text(), QString());
                QVERIFY(search.results().isEmpty());
            }
            QCOMPARE(invited.state().users.size(), 1);
            QCOMPARE(invited.state().users.first().username, u"bruno"_s);
            QVERIFY(search.showsInvited());
        }
        QVERIFY(invited.state().users.isEmpty());
    }

    // The limits are inclusive: 20 characters of title and 100 of description are sent, and one
    // more of either stops the request. The last two rows leave the other field empty, so each
    // fails for a single reason.
    void fieldRulesBlockTheRequest_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("sent");
        QTest::newRow("at the limits") << QString(20, u't') << QString(100, u'd') << true;
        QTest::newRow("a title of 21") << QString(21, u't') << QString() << false;
        QTest::newRow("a description of 101") << QString() << QString(101, u'd') << false;
    }

    void fieldRulesBlockTheRequest()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(bool, sent);
        MatchFormSubmit submit;
        submit.setPlatformId(18);
        submit.setGameId(3498);
        // submit() tells whether a request was started. An empty date is accepted, as the row at
        // the limits shows.
        QCOMPARE(submit.submit(title, description, QString(), true), sent);
        QCOMPARE(submit.titleError(title).isEmpty(), title.size() <= 20);
        QVERIFY(submit.titleError(QString(21, u't')).contains(u"20"_s));
        QVERIFY(submit.descriptionError(QString(101, u'd')).contains(u"100"_s));
        // Waits for the reply so that the request has been recorded before it is counted and the
        // form is not destroyed while still loading. A blocked form never starts loading.
        if (sent)
            QVERIFY(waitUntil([&] { return !submit.loading(); }));
        QCOMPARE(m_session.requestCount("POST", "/match/create"), sent ? 1 : 0);
    }

    // The first submit() starts loading, and the second is refused for as long as that lasts.
    // After success the form emits created, the router goes to the matches, and the shared minutes
    // and invited players are reset.
    void twoQuickSubmitsSendOneRequestAndSuccessResets()
    {
        auto &minutes = locator().get<MatchMinutesCubit>();
        auto &invited = locator().get<MatchUsersCubit>();
        // 45 differs from the 30 expected after the reset, so the test can tell the value that was
        // sent from the one restored afterwards.
        minutes.updateMinutes(45);
        // The player's id is read from the server's own data, because the request lists invited
        // players by id and not by username.
        const QJsonObject users = m_session.server().data();
        QString brunoId;
        for (const QJsonValue &user : users.value("users"_L1).toArray()) {
            if (user.toObject().value("username"_L1).toString() == u"bruno"_s)
                brunoId = user.toObject().value("_id"_L1).toString();
        }
        invited.addUser(ChatUser{brunoId, u"Bruno Silva"_s, u"https://cdn.test/b.png"_s, u"bruno"_s});

        MatchFormSubmit submit;
        submit.setPlatformId(18);
        submit.setGameId(3498);
        QSignalSpy created(&submit, &MatchFormSubmit::created);
        QVERIFY(submit.submit(u"Night"_s, QString(), u"2025-03-01 18:30"_s, true));
        QVERIFY(submit.loading());
        QVERIFY(!submit.submit(u"Night"_s, QString(), u"2025-03-01 18:30"_s, true));
        QVERIFY(waitUntil([&] { return created.size() == 1; }));
        QVERIFY(waitUntil([&] { return locator().get<Router>().location() == u"/matches"_s; }));
        QCOMPARE(m_session.requestCount("POST", "/match/create"), 1);
        // The server records the body as text, so it is parsed again to compare single fields.
        const QJsonObject body =
            QJsonDocument::fromJson(m_session.server().lastRequest().value("body"_L1).toString().toUtf8())
                .object();
        // No LAN on playstation4, whatever the switch said.
        QCOMPARE(body.value("lanEnabled"_L1), QJsonValue(false));
        QCOMPARE(body.value("duration"_L1), QJsonValue(45));
        QCOMPARE(body.value("inviteds"_L1), QJsonValue(QJsonArray{brunoId}));
        // The entered time is local and is sent in UTC with milliseconds and a Z. In a zone one
        // hour ahead, 18:30 becomes "2025-03-01T17:30:00.000Z"; the expected text is computed the
        // same way, so the test does not depend on the machine's time zone.
        QCOMPARE(body.value("date"_L1).toString(),
                 QDateTime(QDate(2025, 3, 1), QTime(18, 30)).toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) +
                     u"Z"_s);
        QCOMPARE(minutes.minutes(), 30);
        QVERIFY(invited.state().users.isEmpty());
    }

    // A failure must cost the user nothing already entered: created is not emitted, the 15 minutes
    // stay as they were, and an alert gives the reason.
    void aRefusedRequestKeepsTheFormAndAlerts()
    {
        m_session.failRequests("POST", "/match/create");
        locator().get<MatchMinutesCubit>().updateMinutes(15);
        MatchFormSubmit submit;
        submit.setPlatformId(4);
        submit.setGameId(3498);
        QSignalSpy created(&submit, &MatchFormSubmit::created);
        QVERIFY(submit.submit(u"Night"_s, QString(), QString(), false));
        QVERIFY(waitUntil([&] { return !submit.loading(); }));
        QVERIFY(Alerts::instance().isOpen());
        QCOMPARE(Alerts::instance().text(), u"Network error"_s);
        QCOMPARE(created.size(), 0);
        QCOMPARE(locator().get<MatchMinutesCubit>().minutes(), 15);
    }

    void anUnreadableDateWarnsAndSendsNothing_data()
    {
        QTest::addColumn<AppLocale>("language");
        QTest::addColumn<QString>("warning");
        QTest::newRow("English") << AppLocale::en << u"Invalid date"_s;
        QTest::newRow("Spanish") << AppLocale::es << u"Fecha no válida"_s;
    }

    // The warning is the tables' text in the language shown.
    void anUnreadableDateWarnsAndSendsNothing()
    {
        QFETCH(AppLocale, language);
        QFETCH(QString, warning);
        // Changing the language is a task. The macro waits for its result, so the tables are in
        // place before a warning is looked up.
        QCOMPARE(QTASK_VALUE(LocaleSettings::instance().setLocale(language)), language);
        // The language is shared by the whole process, and a failing check leaves the function
        // early. The guard restores English in that case too, since other tests compare English
        // texts.
        const auto english =
            qScopeGuard([] { QTASK_VALUE(LocaleSettings::instance().setLocale(AppLocale::en)); });
        MatchFormSubmit submit;
        submit.setPlatformId(4);
        // A date that cannot be read is refused before loading starts, so the form stays usable
        // and the warning is there as soon as the call returns.
        QVERIFY(!submit.submit(QString(), QString(), u"next friday"_s, false));
        QVERIFY(!submit.loading());
        QVERIFY(Alerts::instance().isOpen());
        QCOMPARE(Alerts::instance().kind(), Alerts::Warning);
        QCOMPARE(Alerts::instance().text(), warning);
        // Leaves time for a request sent by mistake to reach the server before the count is taken.
        QTest::qWait(200);
        QCOMPARE(m_session.requestCount("POST", "/match/create"), 0);
    }

    // The row name is built from the id, so a failing row shows which platform it was. submit()
    // follows the same rule: for 18 it sends lanEnabled as false even when the switch is on.
    void lanPlatforms_data()
    {
        QTest::addColumn<int>("platformId");
        QTest::addColumn<bool>("offered");
        for (int id : {4, 15, 17, 7})
            QTest::addRow("platform %d", id) << id << true;
        for (int id : {18, 187, 1, 0})
            QTest::addRow("platform %d", id) << id << false;
    }

    void lanPlatforms()
    {
        QFETCH(int, platformId);
        QFETCH(bool, offered);
        QCOMPARE(MatchFormSubmit::offersLan(platformId), offered);
    }

    // At 1200 and 1100 the card takes 60 % of the window, 720 and 660. 60 % of 800 would be 480,
    // which is raised to the minimum of 500, and a window of 300 gets 500 as well. At 1600 the
    // width is a fixed 700, less than at 1200, so the card does not simply grow with the window.
    void cardWidths_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("card");
        QTest::newRow("wide") << 1600.0 << 700.0;
        QTest::newRow("1200") << 1200.0 << 720.0;
        QTest::newRow("1100") << 1100.0 << 660.0;
        QTest::newRow("800") << 800.0 << 500.0;
        QTest::newRow("narrow") << 300.0 << 500.0;
    }

    void cardWidths()
    {
        QFETCH(double, window);
        QFETCH(double, card);
        QCOMPARE(MatchFormSubmit::cardWidth(window), card);
    }

    // The extra has to be a map with a game and a whole platform number. Numbers from QML may
    // arrive as doubles, so 4.0 is accepted and 4.5 is not. The game needs a name and a numeric
    // id, the text "1" is not converted, and the picture may be null or absent.
    void theFormRouteReadsItsExtra_data()
    {
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<bool>("valid");
        const QVariantMap game{
            {u"name"_s, u"Minecraft"_s}, {u"id"_s, 22509}, {u"background_image"_s, QVariant()}};
        QTest::newRow("game and platform")
            << QVariant(QVariantMap{{u"game"_s, game}, {u"platformId"_s, 4}}) << true;
        QTest::newRow("numbers from QML")
            << QVariant(QVariantMap{{u"game"_s, QVariantMap{{u"name"_s, u"Minecraft"_s}, {u"id"_s, 22509.0}}},
                                    {u"platformId"_s, 4.0}})
            << true;
        QTest::newRow("no extra") << QVariant() << false;
        QTest::newRow("a platform alone") << QVariant(4) << false;
        QTest::newRow("a fractional platform")
            << QVariant(QVariantMap{{u"game"_s, game}, {u"platformId"_s, 4.5}}) << false;
        QTest::newRow("a game without a name")
            << QVariant(QVariantMap{{u"game"_s, QVariantMap{{u"id"_s, 1}}}, {u"platformId"_s, 4}}) << false;
        QTest::newRow("a game id as text")
            << QVariant(QVariantMap{{u"game"_s, QVariantMap{{u"name"_s, u"X"_s}, {u"id"_s, u"1"_s}}},
                                    {u"platformId"_s, 4}})
            << false;
    }

    // valid() and failure() must agree: the failure text is empty exactly when the route is valid.
    // Game and platform are read for valid rows alone, as the others have nothing dependable to
    // compare.
    void theFormRouteReadsItsExtra()
    {
        QFETCH(QVariant, extra);
        QFETCH(bool, valid);
        const MatchFormRoute route(extra, nullptr);
        QCOMPARE(route.valid(), valid);
        QCOMPARE(route.failure().isEmpty(), valid);
        if (valid) {
            QCOMPARE(route.platformId(), 4);
            QCOMPARE(route.game().value(u"id"_s).toLongLong(), 22509);
        }
    }

    // The steps are the platform at 0, the game at 1 and the form at 2. Each choice moves one step
    // on, and back() returns without forgetting what was chosen.
    void theWizardGoesThroughItsSteps()
    {
        CreateMatchWizard wizard;
        QCOMPARE(wizard.currentStep(), 0);
        // A game chosen before there is a platform does not move the wizard on.
        wizard.chooseGame(QVariantMap{{u"id"_s, 1}});
        QCOMPARE(wizard.currentStep(), 0);
        wizard.choosePlatform(7);
        QCOMPARE(wizard.currentStep(), 1);
        wizard.chooseGame(QVariantMap{{u"id"_s, 22509}});
        QCOMPARE(wizard.currentStep(), 2);
        wizard.back();
        QCOMPARE(wizard.currentStep(), 1);
        QCOMPARE(wizard.platformId(), 7);
        QCOMPARE(wizard.game().value(u"id"_s).toInt(), 22509);
        // A different platform drops the chosen game, which had been picked for platform 7.
        wizard.choosePlatform(4);
        QVERIFY(wizard.game().isEmpty());
    }

private:
    // One session serves the whole run: the server is started once in initTestCase(), and init()
    // resets it between tests instead of starting it again.
    ServiceSession m_session;
};

QTEST_MAIN(TestCreateMatchControllers)
#include "tst_create_match_controllers.moc"
