/*
 * Exercises the chat, dialog and controller classes behind a match's room with QtTest, without
 * opening a window. Work that would reach a service is passed in as callables, and small
 * coroutines stand in for it: they answer at once, fail, count or record the call, or wait at a
 * gate that the test opens. Tests that need a working controller put rows into the singleton
 * cache, build the blocs and an event bus, and then wait for the state to settle. Cache and
 * configuration are shared by the whole process, so a test that relies on their content sets it
 * first.
 */
#include "cache/records/game_companion.h"
#include "cache/records/match_companion.h"
#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/failures.h"
#include "i18n/translation_provider.h"
#include "live/live_event_bus.h"
#include "peers/raw_http_server.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "state/chats/chat_message_list_model.h"
#include "state/chats/message_bloc.h"
#include "state/matches/matches_bloc.h"
#include "state/user/user_bloc.h"
#include "ui/chat/chat_history_rows.h"
#include "ui/chat/chat_message_text.h"
#include "ui/chat/safe_link.h"
#include "ui/matches/dialog/match_cancel_action.h"
#include "ui/matches/dialog/match_edit_form.h"
#include "ui/matches/dialog/match_guest_info.h"
#include "ui/matches/dialog/match_players_manager.h"
#include "ui/matches/room/match_room_controller.h"

#include <QAbstractItemModelTester>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Holds a fake request open until the test lets it answer.
class Gate : public QObject {
    Q_OBJECT

public:
    // The signal is not remembered: only a request already suspended on it is released, so a test
    // has to start the request before it opens the gate.
    void open() { emit opened(); }

signals:
    void opened();
};

// No time zone is given, which makes Qt read the fields as the machine's local time. Expected day
// headers and form dates therefore follow the zone the test runs in rather than a fixed offset.
QDateTime local(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// The id doubles as the content, and the creator is also the user's id, so message and user agree
// on who wrote it.
ChatMessageWithUser messageBy(const QString &id, const QString &creator, const QDateTime &date)
{
    ChatMessageWithUser item;
    item.message.id = id;
    item.message.creator = creator;
    item.message.content = id;
    // The date crosses over as an absolute instant, so the local zone it was written in does not
    // travel with it.
    item.message.date = Moment::fromMillisecondsSinceEpoch(date.toMSecsSinceEpoch());
    item.user.id = creator;
    return item;
}

// The history newest first, from a list written oldest first, one minute apart.
QList<ChatMessageWithUser> history(const QStringList &creatorsOldestFirst, const QList<QDateTime> &dates = {})
{
    QList<ChatMessageWithUser> rows;
    for (int i = 0; i < creatorsOldestFirst.size(); ++i) {
        // A given list must hold a date for each creator, because `at` requires a valid index.
        // Without a list the index becomes the minute after ten o'clock, which gives valid times
        // for up to 60 messages.
        const QDateTime date = dates.isEmpty() ? local(2026, 12, 14, 10, i) : dates.at(i);
        // Prepending puts the later message in front: for ana, bruno the result is m1 at 10:01 in
        // row 0 and m0 at 10:00 in row 1.
        rows.prepend(messageBy(QStringLiteral("m%1").arg(i), creatorsOldestFirst.at(i), date));
    }
    return rows;
}

// A flag of every row, written oldest first like the history.
QList<bool> flagsOldestFirst(const ChatHistoryRows &rows, int role)
{
    QList<bool> flags;
    // Row 0 is the newest message, so the walk starts at the last row to bring the flags into the
    // order in which the expectations are written.
    for (int row = rows.rowCount() - 1; row >= 0; --row)
        flags << rows.data(rows.index(row, 0), role).toBool();
    return flags;
}

// Reads the mentions back out of the rendered text by collecting the target of each `mention:`
// link, in text order. A word left as plain text adds nothing, so an empty list means that no such
// link was made.
QStringList mentionsIn(const QString &plain)
{
    static const QRegularExpression href(QStringLiteral("href=\"mention:([^\"]*)\""));
    QStringList words;
    for (auto it = href.globalMatch(ChatMessageText::richText(plain, true)); it.hasNext();)
        words << it.next().captured(1);
    return words;
}

// The name is the id in capitals, so "ana" is called "ANA" and a result shows whether it carries
// the name or the id.
SimpleUser user(const QString &id)
{
    SimpleUser entry;
    entry.id = id;
    entry.name = id.toUpper();
    entry.username = id;
    return entry;
}

// An entry without an id is not skipped but gives an empty string, so the result has as many items
// as the input and a malformed entry shows up in a comparison.
QStringList idsOf(const QVariantList &maps)
{
    QStringList ids;
    for (const QVariant &map : maps)
        ids << map.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

// The ids are taken by value so that the coroutine owns them. It never suspends, and the users
// come back in the order asked for.
QCoro::Task<QList<SimpleUser>> usersNamed(QStringList ids)
{
    QList<SimpleUser> users;
    for (const QString &id : ids)
        users << user(id);
    co_return users;
}

// The users with these ids, the one named `renamed` carrying `name`.
QCoro::Task<QList<SimpleUser>> usersRenamed(QStringList ids, QString renamed, QString name)
{
    // The name is copied when the request is made, so a test that changes its own variable
    // afterwards affects later requests only.
    QList<SimpleUser> users;
    for (const QString &id : ids) {
        users << user(id);
        if (id == renamed)
            users.last().name = name;
    }
    co_return users;
}

// The one failure that the refusing fakes throw: a 403 answer to a PATCH, with its error code in
// the `message` entry of the body.
HttpFailure refusal()
{
    return HttpFailure(HttpFailure::Kind::badResponse, {QStringLiteral("PATCH"), QUrl()},
                       QStringLiteral("refused"), 403,
                       QVariantMap{{QStringLiteral("message"), QStringLiteral("NOT_MATCH_OWNER")}});
}

// The fake requests, as plain coroutines: a capturing lambda coroutine would
// outlive its captures' frame.
QCoro::Task<> answerAtGate(Gate *gate, bool refused)
{
    // The outcome comes only after the gate opens, so until then the caller sees a request in
    // flight. The gate is held by pointer and has to outlive this wait.
    co_await qCoro(gate, &Gate::opened);
    if (refused)
        throw refusal();
}

// A QCoro task starts running when it is called, so the count has already risen when the caller
// gets the task back, whether or not it awaits it.
QCoro::Task<> countCall(int *calls)
{
    ++*calls;
    co_return;
}

QCoro::Task<> refuseSoon()
{
    // The short sleep makes the failure arrive through the event loop, after the call that started
    // the request has returned.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw refusal();
}

QCoro::Task<> recordEdit(QList<EditMatchModel> *sent, EditMatchModel edit, Gate *gate)
{
    *sent << edit;
    // The edit is recorded before this wait, so a test can look at it while the request is still
    // open. A null gate lets the request finish at once.
    if (gate)
        co_await qCoro(gate, &Gate::opened);
}

QCoro::Task<> recordCancel(QStringList *cancelled, QString id)
{
    *cancelled << id;
    // Nothing is awaited here, so this statement is what makes the function a coroutine.
    co_return;
}

// Fills the controller's join argument in tests where joining plays no part; it completes at once
// and leaves no trace.
QCoro::Task<> joinNowhere(QString, QString)
{
    co_return;
}

// A waiting match "m1" with its game, both cached, so that selecting it asks no service.
QCoro::Task<> cacheOneMatch()
{
    RepositoryManager &cache = RepositoryManager::instance();
    // The connection has to be ready before the clearing and the writes below use the database.
    co_await cache.database().connection()->ready();
    // The cache is a singleton, so rows left by an earlier test are dropped before the known ones
    // go in.
    co_await cache.clearAllData();
    // The match below refers to "g1", so its game is stored first.
    co_await cache.games.createOrUpdateGame(GameCompanion::insert(
        QStringLiteral("g1"), QStringLiteral("Game"), QStringLiteral("game"), 7, {}, {}, QString()));
    const MatchCompanion match = MatchCompanion::insert(
        QStringLiteral("m1"), QStringLiteral("g1"), QStringLiteral("Friday"), PlatformId::pc, Moment::now(),
        QStringLiteral("owner"), QString(), 60, false, MatchStatus::waiting, {}, {}, {}, Moment::now());
    co_await cache.match.createOrUpdateMatch(match);
}

QCoro::Task<> cacheTwoMatches()
{
    // This call also clears the cache, so it has to come before the second match is written. The
    // two matches share the game and the owner; the id and the title tell them apart.
    co_await cacheOneMatch();
    co_await RepositoryManager::instance().match.createOrUpdateMatch(MatchCompanion::insert(
        QStringLiteral("m2"), QStringLiteral("g1"), QStringLiteral("Saturday"), PlatformId::pc, Moment::now(),
        QStringLiteral("owner"), QString(), 60, false, MatchStatus::waiting, {}, {}, {}, Moment::now()));
}

} // namespace

// The match room's rules: run and day flags of the group chat, mentions, link
// schemes, the share link, the players' block flow, the guest view's reloads,
// the edit form and the cancellation.
class TestMatchRoom : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs a `_data` slot before the test of the same name and then runs that test once for
    // each row, with fresh local objects. Here the flags are listed oldest first: in ana, ana,
    // ana, bruno the first and fourth messages open a run, and the third and fourth close one.
    void runFlags_data()
    {
        QTest::addColumn<QStringList>("creators");
        QTest::addColumn<QList<bool>>("firstOfRun");
        QTest::addColumn<QList<bool>>("lastOfRun");
        QTest::newRow("A, A, A, B") << QStringList{"ana", "ana", "ana", "bruno"}
                                    << QList<bool>{true, false, false, true}
                                    << QList<bool>{false, false, true, true};
        // A creator who returns after somebody else starts a new run, so each of these three
        // messages is both the first and the last of its own.
        QTest::newRow("A, B, A") << QStringList{"ana", "bruno", "ana"} << QList<bool>{true, true, true}
                                 << QList<bool>{true, true, true};
        QTest::newRow("one message") << QStringList{"ana"} << QList<bool>{true} << QList<bool>{true};
        QTest::newRow("B, B, A, A") << QStringList{"bruno", "bruno", "ana", "ana"}
                                    << QList<bool>{true, false, true, false}
                                    << QList<bool>{false, true, false, true};
    }

    void runFlags()
    {
        QFETCH(QStringList, creators);
        QFETCH(QList<bool>, firstOfRun);
        QFETCH(QList<bool>, lastOfRun);
        ChatMessageListModel messages;
        ChatHistoryRows rows;
        // Attached before the source model is set, so the tester also watches the changes that the
        // source and the messages cause. A broken model rule is reported as a failure of this
        // test.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setOwnUserId(QStringLiteral("ana"));
        rows.setSourceModel(&messages);
        // The messages arrive after the rows are connected, so the flags have to follow a change
        // of the source and not just its state at the time of connecting.
        messages.setMessages(history(creators));
        QCOMPARE(flagsOldestFirst(rows, ChatHistoryRows::FirstOfRunRole), firstOfRun);
        QCOMPARE(flagsOldestFirst(rows, ChatHistoryRows::LastOfRunRole), lastOfRun);
        // The expected ownership is worked out from the creators, with the same id that
        // `setOwnUserId` was given above.
        QList<bool> mine;
        for (const QString &creator : creators)
            mine << (creator == QStringLiteral("ana"));
        QCOMPARE(flagsOldestFirst(rows, ChatHistoryRows::MineRole), mine);
    }

    void daySeparators_data()
    {
        QTest::addColumn<QList<QDateTime>>("dates");
        QTest::addColumn<QList<bool>>("separators");
        // The oldest message gets a header because no day comes before it. After that only the
        // calendar day counts: 9:00 and 23:59 of one day share a header, although they lie almost
        // fifteen hours apart.
        QTest::newRow("one day") << QList<QDateTime>{local(2026, 12, 14, 9, 0), local(2026, 12, 14, 23, 59)}
                                 << QList<bool>{true, false};
        // One minute is enough for a new header when midnight lies in between; the message at 0:01
        // then belongs to the day already begun.
        QTest::newRow("over midnight")
            << QList<QDateTime>{local(2026, 12, 13, 23, 59), local(2026, 12, 14, 0, 0),
                                local(2026, 12, 14, 0, 1)}
            << QList<bool>{true, true, false};
        // This row and the next repeat the day number, or the day and the month, so a comparison
        // of only part of the date would miss the second header.
        QTest::newRow("same day of another month")
            << QList<QDateTime>{local(2026, 11, 14, 10, 0), local(2026, 12, 14, 10, 0)}
            << QList<bool>{true, true};
        QTest::newRow("same day and month of another year")
            << QList<QDateTime>{local(2025, 12, 14, 10, 0), local(2026, 12, 14, 10, 0)}
            << QList<bool>{true, true};
    }

    void daySeparators()
    {
        QFETCH(QList<QDateTime>, dates);
        QFETCH(QList<bool>, separators);
        ChatMessageListModel messages;
        ChatHistoryRows rows;
        rows.setOwnUserId(QStringLiteral("ana"));
        rows.setSourceModel(&messages);
        // `history` takes one date for each creator, so the two lists need the same length. A
        // single writer keeps changes of creator out of this check.
        QStringList creators;
        for (int i = 0; i < dates.size(); ++i)
            creators << QStringLiteral("ana");
        messages.setMessages(history(creators, dates));
        QCOMPARE(flagsOldestFirst(rows, ChatHistoryRows::DayHeaderRole), separators);
    }

    // An at sign starts a mention at the beginning of the text or straight after a space or a line
    // break. After a tab or a letter it stays plain text.
    void mentions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("at the start") << "@ana hi" << QStringList{"ana"};
        QTest::newRow("after a space") << "hi @ana" << QStringList{"ana"};
        QTest::newRow("after a line break") << "hi\n@ana" << QStringList{"ana"};
        QTest::newRow("after a tab") << "hi\t@ana" << QStringList{};
        QTest::newRow("letters before") << "x@ana" << QStringList{};
        QTest::newRow("digits and underscore") << "@ana_2 and @bo" << QStringList{"ana_2", "bo"};
        // Accented letters belong to the word and punctuation ends it, so the exclamation mark
        // stays outside the link.
        QTest::newRow("accented letters") << "@José!" << QStringList{"José"};
        QTest::newRow("hash word") << "#ana" << QStringList{};
        QTest::newRow("at sign alone") << "@ alone" << QStringList{};
        // Rendering gets the text without a list of players, so a word that names no player still
        // becomes a link.
        QTest::newRow("any word, player or not") << "@nobody" << QStringList{"nobody"};
    }

    void mentions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, mentions);
        QCOMPARE(mentionsIn(text), mentions);
    }

    // An empty second column means that the text gives no address to open. Text without a scheme
    // is completed with https, while http, https and ftp keep their own.
    void linkSchemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");
        QTest::newRow("no scheme") << "quorvane.app/match/m1"
                                   << "https://quorvane.app/match/m1";
        QTest::newRow("http") << "http://x.io"
                              << "http://x.io";
        QTest::newRow("https") << "https://x.io/a"
                               << "https://x.io/a";
        QTest::newRow("ftp") << "ftp://files.x.io"
                             << "ftp://files.x.io";
        // The expectation is the normalised address, whose scheme is in lower case.
        QTest::newRow("upper-case scheme") << "HTTPS://x.io"
                                           << "https://x.io";
        QTest::newRow("smb") << "smb:host"
                             << "";
        QTest::newRow("javascript") << "javascript:x.io"
                                    << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("mailto") << "mailto:ana@x.io"
                                << "";
        // By URL syntax "x.io:" could also be read as a scheme, since dots are allowed in one. The
        // text has to be taken as a host with its port and get https in front.
        QTest::newRow("host with port") << "x.io:8080/a"
                                        << "https://x.io:8080/a";
    }

    void linkSchemes()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        QCOMPARE(SafeLink::address(text).toString(), opened);
    }

    void aLostOrRegainedConnectionRedrawsTheOpenRoomAndSendsNothing()
    {
        // The check comes before the shared cache is touched, so a run without a session bus skips
        // the test and changes nothing.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY_TASK(cacheOneMatch());
        MatchesBloc matches;
        MessageBloc messages;
        UserBloc user;
        LiveEventBus bus;
        QStringList commands;
        // The command list and the bus are declared before the controller and so outlive it, which
        // matters because its callbacks hold references to them. Only the name of a command is
        // recorded here; its data is dropped.
        auto room = std::make_unique<MatchRoomController>(
            matches, messages, user, [&commands](const QString &name, const QVariant &) { commands << name; },
            [&bus](const QString &name) { return bus.on(name); }, joinNowhere, nullptr);
        // The id is given before `start`, so the controller already knows its match when it
        // begins.
        room->setMatchId(QStringLiteral("m1"));
        room->start();
        // A loaded match alone is not enough: the user's chat room must be set too before the
        // commands are compared.
        QVERIFY(waitUntil([&] { return room->hasMatch() && user.chatRoom() == QStringLiteral("m1"); }));
        QCOMPARE(commands, QStringList{"chat:init_chat"});

        // The spy starts after the room has settled, so the redraws it counts come from the events
        // below and not from the opening.
        QSignalSpy redrawn(room.get(), &MatchRoomController::matchChanged);
        // The repeated `connected_socket` asks for a redraw even when the connection was already
        // up. The count is taken anew before each event, so one redraw cannot satisfy two of them.
        for (const char *event : {"disconnected_socket", "connected_socket", "connected_socket"}) {
            const qsizetype before = redrawn.size();
            bus.publish(QString::fromLatin1(event));
            QVERIFY2(waitUntil([&] { return redrawn.size() > before; }), event);
            QVERIFY(room->hasMatch());
            QCOMPARE(room->title(), QStringLiteral("Friday"));
        }
        // Still the single command from the opening: neither losing nor regaining the connection
        // joins the chat again.
        QCOMPARE(commands, QStringList{"chat:init_chat"});

        // Once the room is gone from screen the events change nothing.
        matches.clearSelectedMatch();
        QVERIFY(waitUntil([&] { return !room->hasMatch(); }));
        // Closing the room disconnects the chat first and leaves the room second, each once.
        QCOMPARE(commands, (QStringList{"chat:init_chat", "chat:disconnect_chat", "chat:leave_room"}));
        QVERIFY(waitUntil([&] { return user.chatRoom().isEmpty(); }));
        // Redraws caused by the closing itself are dropped, so that the count below starts from
        // zero.
        redrawn.clear();
        // This third event serves as a marker. It is published after the two connection events, so
        // once it has arrived they have had their turn, and a count of zero redraws means they
        // were ignored and not merely late. The subscription has to stay alive for the spy to see
        // it.
        const std::unique_ptr<LiveEventSubscription> last = bus.on(QStringLiteral("service_started"));
        QSignalSpy lastSeen(last.get(), &LiveEventSubscription::received);
        bus.publish(QStringLiteral("connected_socket"));
        bus.publish(QStringLiteral("disconnected_socket"));
        bus.publish(QStringLiteral("service_started"));
        QVERIFY(waitUntil([&] { return lastSeen.size() == 1; }));
        QCOMPARE(redrawn.size(), 0);
        room.reset();
        // The room was already closed, so destroying the controller must not send the closing
        // commands a second time.
        QCOMPARE(commands.size(), 3);
    }

    void aMatchThatCannotBeLoadedEndsItsWaitAndLoadsOnRetry_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("key");
        // The two ways to fail have different keys: a 404 answer says that the match was not
        // found, a missing answer that it could not be loaded.
        QTest::newRow("no such match") << false << QStringLiteral("MATCHES.ERRORS.MATCH_NOT_FOUND");
        QTest::newRow("the service never answers") << true << QStringLiteral("MATCHES.ERRORS.MATCH_LOADING");
    }

    // The match is not cached and the service does not give it: the room ends
    // its wait with what failed and opens nothing; once the match can be had,
    // a retry shows it.
    void aMatchThatCannotBeLoadedEndsItsWaitAndLoadsOnRetry()
    {
        QFETCH(bool, silent);
        QFETCH(QString, key);
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        RawHttpServer service;
        QVERIFY(service.listen());
        // The 404 reply is set up in both cases; this flag decides whether the service stays
        // silent instead.
        service.setSilent(silent);
        service.setReply(404, "application/json", R"({"message":"MATCH_NOT_FOUND","statusCode":404})");
        // The base address is read only after `listen` has succeeded, and it is configured before
        // the room asks for anything, so the request below reaches this server.
        Configuration::instance().loadFromText(QStringLiteral("API_URL=%1\n").arg(service.baseUrl()));
        RepositoryManager &cache = RepositoryManager::instance();
        QVERIFY_TASK(cache.database().connection()->ready());
        // A match left in the cache could be shown without a request, so the cache has to be empty
        // for the failure to occur.
        QVERIFY_TASK(cache.clearAllData());
        MatchesBloc matches;
        MessageBloc messages;
        UserBloc user;
        LiveEventBus bus;
        QStringList commands;
        auto room = std::make_unique<MatchRoomController>(
            matches, messages, user, [&commands](const QString &name, const QVariant &) { commands << name; },
            [&bus](const QString &name) { return bus.on(name); }, joinNowhere, nullptr);
        QCOMPARE(room->loadFailureKey(), QString());
        room->setMatchId(QStringLiteral("m1"));
        room->start();
        // The space after "m1" belongs to the request line, so a longer id such as "m10" would not
        // match.
        QVERIFY(waitUntil([&] {
            return !service.received().isEmpty() &&
                   service.received().first().startsWith("GET /match/info/m1 ");
        }));
        // With a silent service the wait ends only when the loading is given up, so the limit
        // given here has to be longer than that.
        QVERIFY(waitUntil([&] { return room->loadFailed(); }, 30000));
        QCOMPARE(room->loadFailureKey(), key);
        QVERIFY(!room->hasMatch());
        // The chat is opened only for a match that was loaded, so no command has gone out yet.
        QCOMPARE(commands, QStringList());

        // The service still answers 404 or stays silent; the retry succeeds because the match is
        // now in the cache.
        QVERIFY_TASK(cacheOneMatch());
        room->retry();
        QVERIFY(waitUntil([&] { return room->hasMatch(); }));
        QVERIFY(!room->loadFailed());
        QCOMPARE(room->title(), QStringLiteral("Friday"));
        QCOMPARE(commands, QStringList{"chat:init_chat"});
    }

    // Match one, then match two over it: the newer page has the room. Back on
    // the first page, which shows again before the second has gone, the room
    // is the first match's once more, and the second's end leaves it alone.
    void aRoomPageShownAgainTakesTheRoomBack()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY_TASK(cacheTwoMatches());
        MatchesBloc matches;
        MessageBloc messages;
        UserBloc user;
        LiveEventBus bus;
        QStringList commands;
        // Builds and starts a controller for one match. Both controllers share the blocs, the bus
        // and the command list, and so compete for the user's single chat room.
        const auto room = [&](const QString &id) {
            auto controller = std::make_unique<MatchRoomController>(
                matches, messages, user,
                [&commands](const QString &name, const QVariant &data) {
                    // The room is added to the name, as in "chat:init_chat m1", so that the
                    // commands of the two controllers can be told apart. Data without a room would
                    // leave a trailing space.
                    commands << name + QLatin1Char(' ') +
                                    data.toMap().value(QStringLiteral("room")).toString();
                },
                [&bus](const QString &name) { return bus.on(name); }, joinNowhere, nullptr);
            controller->setMatchId(id);
            controller->start();
            return controller;
        };
        const auto first = room(QStringLiteral("m1"));
        QVERIFY(waitUntil([&] { return first->hasMatch() && user.chatRoom() == QStringLiteral("m1"); }));
        // `setProperty` finds the property by its name at run time. If "shown" were renamed in the
        // controller, this would still compile and only store a dynamic property, so the name must
        // be kept in step.
        first->setProperty("shown", false);
        auto second = room(QStringLiteral("m2"));
        QVERIFY(waitUntil([&] { return second->hasMatch() && user.chatRoom() == QStringLiteral("m2"); }));
        QCOMPARE(second->title(), QStringLiteral("Saturday"));
        // Drops the commands from opening both rooms, so the list at the end covers only the
        // return to the first page.
        commands.clear();

        first->setProperty("shown", true);
        QVERIFY(waitUntil([&] { return first->hasMatch() && user.chatRoom() == QStringLiteral("m1"); }));
        second.reset();
        // Nothing should happen after the second controller is gone, so there is no condition to
        // wait for. The pause gives a late effect of its end time to show before the checks.
        QTest::qWait(50);
        QCOMPARE(user.chatRoom(), QStringLiteral("m1"));
        QVERIFY(first->hasMatch());
        QCOMPARE(first->title(), QStringLiteral("Friday"));
        // The second room is closed before the first is opened again. The list also shows that
        // destroying the second controller afterwards sent nothing more for either match.
        QCOMPARE(commands,
                 (QStringList{"chat:disconnect_chat m2", "chat:leave_room m2", "chat:init_chat m1"}));
    }

    void shareLinkUsesTheConfiguredAddress()
    {
        // An empty configuration selects the default address.
        Configuration::instance().loadFromText(QString());
        QCOMPARE(MatchRoomController::matchLink(QStringLiteral("m1")),
                 QStringLiteral("https://quorvane.app/match/m1"));
        // The configured address ends in a slash, and the link must still have just one before
        // "match".
        Configuration::instance().loadFromText(QStringLiteral("PUBLIC_WEB_URL=http://play.test/\n"));
        QCOMPARE(MatchRoomController::matchLink(QStringLiteral("m1")),
                 QStringLiteral("http://play.test/match/m1"));
        // The configuration is process-wide, so the address set above is taken back for the tests
        // that follow.
        Configuration::instance().loadFromText(QString());
    }

    void blockShowsItsSuccessOnlyOnceStored_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("stored") << false;
        QTest::newRow("refused") << true;
    }

    void blockShowsItsSuccessOnlyOnceStored()
    {
        QFETCH(bool, refused);
        Gate gate;
        QStringList successes;
        int errors = 0;
        int loads = 0;
        MatchPlayersManager manager(
            [&loads](QStringList ids) {
                ++loads;
                return usersNamed(ids);
            },
            [&gate, refused](bool, BlockMatchUserDto) { return answerAtGate(&gate, refused); },
            [&successes](const QString &key) { successes << key; },
            [&errors](const std::exception_ptr &) { ++errors; }, nullptr);
        manager.setMatchId(QStringLiteral("m1"));
        manager.setOwnUserId(QStringLiteral("owner"));
        // Giving the joined ids starts the loading of their users, which the next line waits for.
        manager.setJoinedIds({QStringLiteral("owner"), QStringLiteral("guest")});
        QTRY_VERIFY(!manager.loading());
        // The user's own id is among the joined ids but is left out of the list.
        QCOMPARE(idsOf(manager.joinedPlayers()), QStringList{"guest"});
        // The setters above may have loaded more than once, so the refused case is measured
        // against this count and not against a fixed number.
        const int loadsBefore = loads;

        manager.block(QStringLiteral("guest"));
        // The guest changes lists as soon as `block` is called, while the request still waits at
        // the gate.
        QCOMPARE(idsOf(manager.joinedPlayers()), QStringList());
        QCOMPARE(idsOf(manager.blockedUsers()), QStringList{"guest"});
        // Gives a success that is reported too early the time to show up while the gate is still
        // closed.
        QTest::qWait(50);
        QVERIFY(successes.isEmpty());

        gate.open();
        if (refused) {
            QTRY_COMPARE(errors, 1);
            QTRY_VERIFY(!manager.loading());
            // After a refusal the players are loaded exactly once more, and the guest is back
            // among the joined ones instead of the blocked.
            QCOMPARE(loads, loadsBefore + 1);
            QCOMPARE(idsOf(manager.joinedPlayers()), QStringList{"guest"});
            QCOMPARE(idsOf(manager.blockedUsers()), QStringList());
            QVERIFY(successes.isEmpty());
        } else {
            QTRY_COMPARE(successes, QStringList{"MATCH.BLOCK_USER_SUCCESS"});
            QCOMPARE(errors, 0);
        }
    }

    void theOwnerIsNeverBlockedNorListed()
    {
        int changes = 0;
        MatchPlayersManager manager(
            usersNamed, [&changes](bool, BlockMatchUserDto) { return countCall(&changes); },
            [](const QString &) {}, [](const std::exception_ptr &) {}, nullptr);
        // The user is the only one who joined, so leaving out the own id empties the list.
        manager.setOwnUserId(QStringLiteral("owner"));
        manager.setJoinedIds({QStringLiteral("owner")});
        QTRY_VERIFY(!manager.loading());
        QVERIFY(manager.joinedPlayers().isEmpty());
        manager.block(QStringLiteral("owner"));
        // A request would raise the count when it is made; the pause also covers one that is put
        // off to the event loop.
        QTest::qWait(20);
        QCOMPARE(changes, 0);
    }

    void emptyMatchSendsNoRequest()
    {
        int loads = 0;
        MatchPlayersManager manager(
            [&loads](QStringList ids) {
                ++loads;
                return usersNamed(ids);
            },
            [](bool, BlockMatchUserDto) -> QCoro::Task<> { co_return; }, [](const QString &) {},
            [](const std::exception_ptr &) {}, nullptr);
        // No ids were ever set, and loading still has to end, without a call to the loader.
        QTRY_VERIFY(!manager.loading());
        QCOMPARE(loads, 0);
    }

    // Every delivery of the match loads the players again, so a new name shows
    // although no id changed; the owner and joined ids of one delivery load once.
    void guestViewReloadsAtEveryDelivery()
    {
        QList<QStringList> requests;
        QString anaName = QStringLiteral("Ana");
        // `anaName` is captured by reference and read at each request, which is how a later
        // request can return a new name for the same id.
        MatchGuestInfo info(
            [&requests, &anaName](QStringList ids) {
                requests << ids;
                return usersRenamed(ids, QStringLiteral("ana"), anaName);
            },
            nullptr);
        // The owner, the joined ids and the delivery arrive through separate setters, yet they
        // count as one delivery and must lead to a single request.
        info.setOwnerId(QStringLiteral("owner"));
        info.setJoinedIds({QStringLiteral("owner"), QStringLiteral("ana")});
        info.setDelivery(1);
        QTRY_COMPARE(requests.size(), 1);
        // The owner is also among the joined ids but is asked for only once. In the result the
        // owner stands apart and the players hold just the others.
        QCOMPARE(requests.first(), (QStringList{"owner", "ana"}));
        QTRY_VERIFY(!info.loading());
        QCOMPARE(info.owner().value(QStringLiteral("id")).toString(), QStringLiteral("owner"));
        QCOMPARE(idsOf(info.players()), QStringList{"ana"});
        QCOMPARE(info.players().first().toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Ana"));

        // The same delivery given again asks nothing: once the next delivery's
        // players show, only that delivery has asked since.
        info.setJoinedIds({QStringLiteral("owner"), QStringLiteral("ana")});
        info.setOwnerId(QStringLiteral("owner"));
        info.setDelivery(1);
        QCOMPARE(requests.size(), 1);

        anaName = QStringLiteral("Ana Renamed");
        info.setJoinedIds({QStringLiteral("owner"), QStringLiteral("ana")});
        info.setDelivery(2);
        // Waits for the new name and not for the number of requests, because the old players may
        // still show while the request runs.
        QTRY_COMPARE(info.players().first().toMap().value(QStringLiteral("name")).toString(),
                     QStringLiteral("Ana Renamed"));
        // The first delivery and the second make two requests. Had the repeated setters above
        // caused a postponed one, it would be counted here.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last(), (QStringList{"owner", "ana"}));

        // A delivery that also changes the ids loads once.
        info.setJoinedIds({QStringLiteral("owner"), QStringLiteral("ana"), QStringLiteral("bo")});
        info.setDelivery(3);
        QTRY_COMPARE(idsOf(info.players()), (QStringList{"ana", "bo"}));
        // The new players already show at this point; the pause leaves time for a surplus request
        // before the count is compared.
        QTest::qWait(50);
        QCOMPARE(requests.size(), 3);
    }

    // A new row of the open match is a new delivery, whatever it changes; a
    // redraw for the connection is not.
    void everyNewRowOfTheMatchIsANewDelivery()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY_TASK(cacheOneMatch());
        MatchesBloc matches;
        MessageBloc messages;
        UserBloc user;
        LiveEventBus bus;
        MatchRoomController room(
            matches, messages, user, [](const QString &, const QVariant &) {},
            [&bus](const QString &name) { return bus.on(name); }, joinNowhere, nullptr);
        room.setMatchId(QStringLiteral("m1"));
        room.start();
        QVERIFY(waitUntil([&] { return room.hasMatch(); }));
        const int first = room.delivery();
        QVERIFY(first > 0);

        QSignalSpy redrawn(&room, &MatchRoomController::matchChanged);
        bus.publish(QStringLiteral("connected_socket"));
        // The redraw has to be seen first, otherwise the unchanged delivery number could simply
        // mean that the event has not arrived yet.
        QVERIFY(waitUntil([&] { return !redrawn.isEmpty(); }));
        QCOMPARE(room.delivery(), first);

        // Writes over the cached row of the same id with a new title. Nothing is called on the
        // room itself; it has to notice the change in the cache.
        QVERIFY_TASK(RepositoryManager::instance().match.createOrUpdateMatch(
            MatchCompanion::insert(QStringLiteral("m1"), QStringLiteral("g1"), QStringLiteral("Friday night"),
                                   PlatformId::pc, Moment::now(), QStringLiteral("owner"), QString(), 60,
                                   false, MatchStatus::waiting, {}, {}, {}, Moment::now())));
        QVERIFY(waitUntil([&] { return room.title() == QStringLiteral("Friday night"); }));
        // Only growth is required, not a step of exactly one, so several updates for one write
        // would also pass.
        QVERIFY(room.delivery() > first);
    }

    void editDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("words") << "next friday" << false;
        // The text has the right form, but February has no 30th day, so the date itself must be
        // checked as well as the pattern.
        QTest::newRow("no such day") << "2026-02-30 10:00" << false;
        QTest::newRow("field text") << "2026-12-20 18:30" << true;
        QTest::newRow("with seconds") << "2026-12-20 18:30:15" << true;
        QTest::newRow("ISO with zone") << "2026-12-20T18:30:00Z" << true;
    }

    void editDates()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const MatchEditForm form([](QString, EditMatchModel) -> QCoro::Task<> { co_return; }, [] {},
                                 [](const std::exception_ptr &) {}, nullptr);
        // The reader and the error text have to agree: a date that can be read has no error, and
        // one that cannot has a fixed message.
        QCOMPARE(MatchEditForm::readDate(text).has_value(), valid);
        QCOMPARE(form.dateError(text).isEmpty(), valid);
        if (!valid)
            QCOMPARE(form.dateError(text), QStringLiteral("Invalid date"));
    }

    // A title needs at least one character that is not blank and may have up to 20; a description
    // may be empty and have up to 100. The rows with 20 and 21, and with 100 and 101, lie on
    // either side of these limits.
    void editFieldChecks_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("sent");
        QTest::newRow("fine") << "Friday run"
                              << "" << true;
        QTest::newRow("empty title") << ""
                                     << "" << false;
        QTest::newRow("blank title") << "   "
                                     << "" << false;
        QTest::newRow("title of 20") << QString(20, 'a') << "" << true;
        QTest::newRow("title of 21") << QString(21, 'a') << "" << false;
        QTest::newRow("description of 100") << "t" << QString(100, 'd') << true;
        QTest::newRow("description of 101") << "t" << QString(101, 'd') << false;
    }

    void editFieldChecks()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(bool, sent);
        int requests = 0;
        MatchEditForm form([&requests](QString, EditMatchModel) { return countCall(&requests); }, [] {},
                           [](const std::exception_ptr &) {}, nullptr);
        // The date is valid in each row, so only the title and the description decide. The
        // returned value says whether the edit was accepted, and the number of requests has to
        // match it.
        QCOMPARE(form.submit(title, description, QStringLiteral("2026-12-20 18:30")), sent);
        QTRY_COMPARE(requests, sent ? 1 : 0);
    }

    void editSendsTheLocalChoiceOnceWhileItRuns()
    {
        Gate gate;
        QList<EditMatchModel> sent;
        int successes = 0;
        MatchEditForm form(
            [&gate, &sent](QString, EditMatchModel edit) { return recordEdit(&sent, edit, &gate); },
            [&successes] { ++successes; }, [](const std::exception_ptr &) {}, nullptr);
        QSignalSpy updated(&form, &MatchEditForm::updated);
        QVERIFY(form.submit(QStringLiteral("Night"), QString(), QStringLiteral("2026-12-20 18:30")));
        QVERIFY(form.loading());
        // While the first request is open a second submit is turned down, so the list still holds
        // a single edit.
        QVERIFY(!form.submit(QStringLiteral("Night"), QString(), QStringLiteral("2026-12-20 18:30")));
        QCOMPARE(sent.size(), 1);
        // The typed text is taken as local time and sent as an instant, so both sides are compared
        // in milliseconds since the epoch.
        QCOMPARE(sent.first().date.millisecondsSinceEpoch(), local(2026, 12, 20, 18, 30).toMSecsSinceEpoch());
        QCOMPARE(successes, 0);
        gate.open();
        // Once `updated` has arrived, the success callback must have run and the loading must have
        // ended, since both are checked without a further wait.
        QTRY_COMPARE(updated.size(), 1);
        QCOMPARE(successes, 1);
        QVERIFY(!form.loading());
    }

    void refusedEditAndCancelShowTheError()
    {
        int editErrors = 0;
        // `QFAIL` returns only from the lambda it stands in. The test is marked as failed, but the
        // code after the callback still runs.
        MatchEditForm form([](QString, EditMatchModel) { return refuseSoon(); },
                           [] { QFAIL("an edit that failed has no success"); },
                           [&editErrors](const std::exception_ptr &) { ++editErrors; }, nullptr);
        QSignalSpy editFailed(&form, &MatchEditForm::failed);
        QVERIFY(form.submit(QStringLiteral("Night"), QString(), QStringLiteral("2026-12-20 18:30")));
        // By the time `failed` is seen, the error callback has run and the form is no longer
        // loading, so it could be submitted again.
        QTRY_COMPARE(editFailed.size(), 1);
        QCOMPARE(editErrors, 1);
        QVERIFY(!form.loading());

        int cancelErrors = 0;
        // The cancellation keeps the same order as the edit: the error is passed on once, `failed`
        // is emitted, and the action is no longer busy.
        MatchCancelAction action([](QString) { return refuseSoon(); },
                                 [] { QFAIL("a refused cancellation has no success"); },
                                 [&cancelErrors](const std::exception_ptr &) { ++cancelErrors; }, nullptr);
        QSignalSpy cancelFailed(&action, &MatchCancelAction::failed);
        action.setMatchId(QStringLiteral("m1"));
        action.cancel();
        QTRY_COMPARE(cancelFailed.size(), 1);
        QCOMPARE(cancelErrors, 1);
        QVERIFY(!action.busy());
    }

    void cancelThatSucceedsTellsOnce()
    {
        QStringList cancelled;
        int successes = 0;
        MatchCancelAction action([&cancelled](QString id) { return recordCancel(&cancelled, id); },
                                 [&successes] { ++successes; }, [](const std::exception_ptr &) {}, nullptr);
        QSignalSpy done(&action, &MatchCancelAction::cancelled);
        // The id set here is the one that `cancel` hands to the request, as the recorded list
        // confirms below.
        action.setMatchId(QStringLiteral("m1"));
        action.cancel();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(cancelled, QStringList{"m1"});
        QCOMPARE(successes, 1);
    }
};

// Runs the tests on a core application, so no display is needed. The include after it is required
// because classes with `Q_OBJECT` are defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMatchRoom)
#include "tst_match_room.moc"
