/*
 * Runs a match room controller with real blocs against a local test service and checks which chat
 * state it shows and how often it asks for the history. Each test fills a UserBloc, builds the
 * room, sets the match id, calls start() and then waits for the asynchronous results. The session
 * is shared: init() resets it, signs diego in and clears the cache before each test. Messages and
 * match states are changed on the service side, while live events go through a local LiveEventBus.
 */
#include "api/match_service.h"
#include "api/user_service.h"
#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/manual_clock.h"
#include "core/moment.h"
#include "live/live_event_bus.h"
#include "peers/stand_in_data.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "state/chats/message_bloc.h"
#include "state/matches/matches_bloc.h"
#include "state/service_session.h"
#include "state/user/user_bloc.h"
#include "ui/chat/chat_history_rows.h"
#include "ui/matches/room/match_room_controller.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

RepositoryManager &cache()
{
    return RepositoryManager::instance();
}

// The arguments are taken by value because the coroutine can be suspended after the caller's
// strings are gone. The service is asked first, and the cached match gets its new player only
// after that call has finished.
QCoro::Task<> joinOnService(QString matchId, QString userId)
{
    const MatchService service;
    co_await service.join(matchId);
    co_await cache().match.joinUser(matchId, userId);
}

// The seeded match of ana's with the LAN on: bruno has joined it, diego has not,
// and it holds two messages, one by each of its players.
QString anasMatch(const QJsonObject &data)
{
    const QString ana = StandInData::userId(data, u"ana"_s);
    for (const QJsonValue &value : data.value(u"matches"_s).toArray()) {
        const QJsonObject match = value.toObject();
        // Both conditions are needed, since either alone could pick a match with other players or
        // another number of messages. The first match that fits is taken.
        if (match.value(u"user"_s).toString() == ana && match.value(u"lanEnabled"_s).toBool())
            return match.value(u"_id"_s).toString();
    }
    // An empty id means that the seed data has no such match.
    return {};
}

} // namespace

// The match room's chat against the stand-in service, as a guest who joins sees it.
class TestMatchRoomChat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The server has to be running first, because the configuration below takes its base URL.
        // Both API addresses point to it, so requests for games stay local too.
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        Configuration::instance().loadFromText(u"API_URL="_s + m_session.server().baseUrl() +
                                               u"\nRAWG_API_URL="_s + m_session.server().baseUrl() +
                                               u"\nRAWG_API_KEY=test-key"_s);
    }

    void init()
    {
        // Diego is the guest in these tests; a test that needs a player signs in again. The cache
        // is one instance for the whole process, so rows left by an earlier test would otherwise
        // be found by the next.
        m_session.reset();
        m_session.signIn(u"diego"_s);
        QVERIFY_TASK(cache().clearAllData());
    }

    void aGuestWhoJoinsSeesTheHistory_data()
    {
        // Whether the holder's throttle window after the opening has passed at the join.
        QTest::addColumn<bool>("windowPassed");
        // With true, the message bloc runs on the manual clock, which is moved by 200 before the
        // join. With false it keeps its own clock, so the join falls shortly after the opening.
        QTest::newRow("the join comes later") << true;
        QTest::newRow("the join comes at once") << false;
    }

    // The service keeps the history to players: a guest's room does not ask
    // for it and says that the chat opens once she joins; the confirmed join
    // asks for it at once, and the chat never shows its error.
    void aGuestWhoJoinsSeesTheHistory()
    {
        QFETCH(bool, windowPassed);
        const QJsonObject data = m_session.server().data();
        const QString match = anasMatch(data);
        QVERIFY(!match.isEmpty());
        // The match and bruno are looked up through the cache before any bloc exists, as for a
        // guest who has already looked at the match.
        QVERIFY_TASK(cache().match.getMatchById(match));
        QVERIFY_TASK(cache().user.getUserById(StandInData::userId(data, u"bruno"_s)));

        MatchesBloc matches;
        MessageBloc messages;
        const auto clock = std::make_shared<ManualClock>();
        if (windowPassed)
            messages.setClock(clock);
        UserBloc user;
        user.add(UpdateData{{}, QTASK_VALUE(UserService().getUserInfo())});
        // The event may be handled after add() has returned, so the room is built only once the
        // user's id is known.
        QVERIFY(waitUntil([&] { return !user.userId().isEmpty(); }));
        LiveEventBus bus;
        // Before the room: its closing still redraws the chat.
        QList<MatchRoomController::Chat> shown;
        // The room's lambda holds the bus by reference, so the bus is declared first and destroyed
        // last. The room calls joinOnService to carry out a join.
        MatchRoomController room(
            matches, messages, user, [](const QString &, const QVariant &) {},
            [&bus](const QString &name) { return bus.on(name); }, joinOnService, nullptr);
        // Each state is recorded as it is signalled, so an error that shows only briefly is still
        // found at the end.
        connect(&room, &MatchRoomController::chatChanged, &room, [&] { shown << room.chat(); });
        room.setMatchId(match);
        room.start();
        QVERIFY(waitUntil([&] { return room.hasMatch(); }));
        QVERIFY(!room.isPlayer());
        QCOMPARE(room.chat(), MatchRoomController::PlayersOnly);
        QCOMPARE(room.playersOnlyKey(), u"MATCH.CHAT_OPENS_ON_JOIN"_s);

        // This matters only in the row where the bloc was given this clock; in the other row
        // nothing reads it.
        clock->advance(200);
        room.join();
        // Being a player is not enough: the join must also have ended, so that the later checks do
        // not run halfway through it.
        QVERIFY(waitUntil([&] { return room.isPlayer() && !room.joining(); }));
        QVERIFY(waitUntil([&] { return room.messages()->rowCount() == 2; }, 15000));
        QCOMPARE(room.chat(), MatchRoomController::List);
        QVERIFY(room.playersOnlyKey().isEmpty());
        QVERIFY2(!shown.contains(MatchRoomController::Failed), "the chat showed its error");
        // One request in total proves both halves: the guest's room sent none, and the join sent
        // exactly one.
        QCOMPARE(m_session.requestCount("GET", "/messages/match"), 1);
    }

    // A guest of a finished match cannot join it: the chat stays with its
    // players, and the room says so without asking for it.
    void aGuestOfAnEndedMatchIsToldTheChatIsThePlayers()
    {
        const QJsonObject data = m_session.server().data();
        const QString match = anasMatch(data);
        // The status changes before the room loads the match. As init() has emptied the cache, no
        // earlier copy of the match can hide it.
        m_session.server().call("POST", u"/__test/match-status"_s,
                                QJsonObject{{"match", match}, {"status", 2}});
        MatchesBloc matches;
        MessageBloc messages;
        UserBloc user;
        user.add(UpdateData{{}, QTASK_VALUE(UserService().getUserInfo())});
        QVERIFY(waitUntil([&] { return !user.userId().isEmpty(); }));
        LiveEventBus bus;
        MatchRoomController room(
            matches, messages, user, [](const QString &, const QVariant &) {},
            [&bus](const QString &name) { return bus.on(name); }, joinOnService, nullptr);
        room.setMatchId(match);
        room.start();
        QVERIFY(waitUntil([&] { return room.hasMatch(); }));
        QVERIFY(room.ended());
        QCOMPARE(room.chat(), MatchRoomController::PlayersOnly);
        QCOMPARE(room.playersOnlyKey(), u"MATCH.CHAT_PLAYERS_ONLY"_s);
        // The chat state has settled by now, so a count of zero shows that the room did not try
        // and get refused.
        QCOMPARE(m_session.requestCount("GET", "/messages/match"), 0);
    }

    // A failed older page keeps the chat on screen with a retry above it; the
    // page is asked again once the live channel connects.
    void aFailedPageKeepsTheChatAndIsAskedAgainOnceConnected()
    {
        // Ana owns the match and is one of its players, so her room loads the history without a
        // join.
        m_session.signIn(u"ana"_s);
        const QJsonObject data = m_session.server().data();
        const QString match = anasMatch(data);
        MatchesBloc matches;
        MessageBloc messages;
        const auto clock = std::make_shared<ManualClock>();
        messages.setClock(clock);
        UserBloc user;
        user.add(UpdateData{{}, QTASK_VALUE(UserService().getUserInfo())});
        QVERIFY(waitUntil([&] { return !user.userId().isEmpty(); }));
        LiveEventBus bus;
        MatchRoomController room(
            matches, messages, user, [](const QString &, const QVariant &) {},
            [&bus](const QString &name) { return bus.on(name); }, joinOnService, nullptr);
        room.setMatchId(match);
        room.start();
        QVERIFY(waitUntil([&] { return room.messages() && room.messages()->rowCount() == 2; }, 15000));
        // The rows can appear before the bloc reports success. Waiting for both keeps the fault
        // set below from hitting the first load.
        QVERIFY(waitUntil([&] { return messages.status() == BlocStatus::success; }));

        m_session.failRequests("GET", "/messages/match");
        // The clock moves on before the retry so that the bloc's throttle does not swallow it.
        clock->advance(200);
        room.retryOlderPage();
        QVERIFY(waitUntil([&] { return room.pageFailed(); }));
        QCOMPARE(room.chat(), MatchRoomController::List);
        QCOMPARE(room.messages()->rowCount(), 2);

        m_session.server().clearFaults();
        // The count is taken after the failure and compared as a difference, so earlier requests
        // do not matter: after two, the test expects three.
        const int asked = m_session.requestCount("GET", "/messages/match");
        clock->advance(200);
        // The room hears this through the bus function it was given. No retry is called here, so
        // the new request can only come from the event.
        bus.publish(u"connected_socket"_s);
        QVERIFY(waitUntil([&] { return !room.pageFailed() && messages.status() == BlocStatus::success; }));
        QCOMPARE(m_session.requestCount("GET", "/messages/match"), asked + 1);
        QCOMPARE(room.chat(), MatchRoomController::List);
    }

    // What a player writes while the guest looks at the match comes with the
    // history once she has joined.
    void aMessageWrittenBeforeTheJoinShowsAfterIt()
    {
        const QJsonObject data = m_session.server().data();
        const QString match = anasMatch(data);
        const QString bruno = StandInData::userId(data, u"bruno"_s);
        QVERIFY_TASK(cache().match.getMatchById(match));
        QVERIFY_TASK(cache().user.getUserById(bruno));

        MatchesBloc matches;
        MessageBloc messages;
        UserBloc user;
        user.add(UpdateData{{}, QTASK_VALUE(UserService().getUserInfo())});
        QVERIFY(waitUntil([&] { return !user.userId().isEmpty(); }));
        LiveEventBus bus;
        MatchRoomController room(
            matches, messages, user, [](const QString &, const QVariant &) {},
            [&bus](const QString &name) { return bus.on(name); }, joinOnService, nullptr);
        room.setMatchId(match);
        room.start();
        QVERIFY(waitUntil([&] { return room.hasMatch(); }));
        QCOMPARE(room.chat(), MatchRoomController::PlayersOnly);

        const QJsonObject written{{"conversation", match},
                                  {"creator", bruno},
                                  {"content", "Starting in five minutes"},
                                  {"type", 2},
                                  {"date", Moment::now().toUtc().toIsoString()}};
        // The message is put straight into the service and nothing is published on the bus, so
        // only the history request made after the join can bring it.
        m_session.server().call("POST", u"/__test/messages"_s,
                                QJsonObject{{"messages", QJsonArray{written}}});
        room.join();
        QVERIFY(waitUntil([&] { return room.isPlayer() && !room.joining(); }));

        // Two seeded messages and the new one make three. The list runs from newest to oldest, so
        // the new one is expected first.
        QVERIFY(waitUntil([&] { return messages.roomMessages()->rowCount() == 3; }, 10000));
        QCOMPARE(messages.state().roomMessages.items().first().message.content,
                 u"Starting in five minutes"_s);
        QCOMPARE(room.chat(), MatchRoomController::List);
        QCOMPARE(m_session.requestCount("GET", "/messages/match"), 1);
    }

private:
    // One session serves all tests: its server starts once in initTestCase(), and init() resets
    // the state between them.
    ServiceSession m_session;
};

// No windows or fonts are used, so a core application with an event loop is enough.
QTEST_GUILESS_MAIN(TestMatchRoomChat)
#include "tst_match_room_chat.moc"
