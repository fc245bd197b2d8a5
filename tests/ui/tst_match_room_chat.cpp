#include "api/match_service.h"
#include "api/user_service.h"
#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/manual_clock.h"
#include "core/moment.h"
#include "live/live_event_bus.h"
#include "peers/stand_in_data.h"
#include "state/chats/message_bloc.h"
#include "state/matches/matches_bloc.h"
#include "state/service_session.h"
#include "state/user/user_bloc.h"
#include "state/wait_until.h"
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
        if (match.value(u"user"_s).toString() == ana && match.value(u"lanEnabled"_s).toBool())
            return match.value(u"_id"_s).toString();
    }
    return {};
}

} // namespace

// The match room's chat against the stand-in service, as a guest who joins sees it.
class TestMatchRoomChat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        Configuration::instance().loadFromText(u"API_URL="_s + m_session.server().baseUrl() +
                                               u"\nRAWG_API_URL="_s + m_session.server().baseUrl() +
                                               u"\nRAWG_API_KEY=test-key"_s);
    }

    void init()
    {
        m_session.reset();
        m_session.signIn(u"diego"_s);
        QCoro::waitFor(cache().clearAllData());
    }

    void aGuestWhoJoinsSeesTheHistory_data()
    {
        QTest::addColumn<bool>("slowRefusal");
        // Whether the holder's throttle window after the opening's page has passed at the join.
        QTest::addColumn<bool>("windowPassed");
        QTest::newRow("the refusal is shown") << false << true;
        QTest::newRow("the refusal comes after the join") << true << true;
        QTest::newRow("the join comes at once") << false << false;
    }

    // The service refuses the history to a non-player; once the join is confirmed
    // the room asks for it again, and a refusal still on its way is not the last word.
    void aGuestWhoJoinsSeesTheHistory()
    {
        QFETCH(bool, slowRefusal);
        QFETCH(bool, windowPassed);
        const QJsonObject data = m_session.server().data();
        const QString match = anasMatch(data);
        QVERIFY(!match.isEmpty());
        QCoro::waitFor(cache().match.getMatchById(match));
        QCoro::waitFor(cache().user.getUserById(StandInData::userId(data, u"bruno"_s)));
        if (slowRefusal) {
            m_session.server().addFault(
                {{"method", "GET"},
                 {"path", "/messages/match"},
                 {"status", 403},
                 {"body", QJsonObject{{"message", "NOT_A_PLAYER"}, {"statusCode", 403}}},
                 {"delayMs", 3000},
                 {"times", 1}});
        }

        MatchesBloc matches;
        MessageBloc messages;
        const auto clock = std::make_shared<ManualClock>();
        if (windowPassed)
            messages.setClock(clock);
        UserBloc user;
        user.add(UpdateData{{}, QCoro::waitFor(UserService().getUserInfo())});
        QVERIFY(waitUntil([&] { return !user.userId().isEmpty(); }));
        LiveEventBus bus;
        // Before the room: its closing still redraws the chat.
        QList<MatchRoomController::Chat> shown;
        MatchRoomController room(
            matches, messages, user, [](const QString &, const QVariant &) {},
            [&bus](const QString &name) { return bus.on(name); }, joinOnService, nullptr);
        connect(&room, &MatchRoomController::chatChanged, &room, [&] { shown << room.chat(); });
        room.setMatchId(match);
        room.start();
        QVERIFY(waitUntil([&] { return room.hasMatch(); }));
        if (!slowRefusal)
            QVERIFY(waitUntil([&] { return room.chat() == MatchRoomController::Failed; }));
        else
            QCOMPARE(room.chat(), MatchRoomController::Loading);
        QVERIFY(!room.isPlayer());

        clock->advance(200);
        room.join();
        QVERIFY(waitUntil([&] { return room.isPlayer() && !room.joining(); }));
        shown.clear();
        QVERIFY(waitUntil([&] { return room.messages()->rowCount() == 2; }, 15000));
        QCOMPARE(room.chat(), MatchRoomController::List);
        QVERIFY2(!shown.contains(MatchRoomController::Failed), "the chat showed its error after the join");
        QCOMPARE(m_session.requestCount("GET", "/messages/match"), 2);
    }

    // A failed older page keeps the chat on screen with a retry above it; the
    // page is asked again once the live channel connects.
    void aFailedPageKeepsTheChatAndIsAskedAgainOnceConnected()
    {
        m_session.signIn(u"ana"_s);
        const QJsonObject data = m_session.server().data();
        const QString match = anasMatch(data);
        MatchesBloc matches;
        MessageBloc messages;
        const auto clock = std::make_shared<ManualClock>();
        messages.setClock(clock);
        UserBloc user;
        user.add(UpdateData{{}, QCoro::waitFor(UserService().getUserInfo())});
        QVERIFY(waitUntil([&] { return !user.userId().isEmpty(); }));
        LiveEventBus bus;
        MatchRoomController room(
            matches, messages, user, [](const QString &, const QVariant &) {},
            [&bus](const QString &name) { return bus.on(name); }, joinOnService, nullptr);
        room.setMatchId(match);
        room.start();
        QVERIFY(waitUntil([&] { return room.messages() && room.messages()->rowCount() == 2; }, 15000));
        QVERIFY(waitUntil([&] { return messages.status() == BlocStatus::success; }));

        m_session.failRequests("GET", "/messages/match");
        clock->advance(200);
        room.retryOlderPage();
        QVERIFY(waitUntil([&] { return room.pageFailed(); }));
        QCOMPARE(room.chat(), MatchRoomController::List);
        QCOMPARE(room.messages()->rowCount(), 2);

        m_session.server().clearFaults();
        const int asked = m_session.requestCount("GET", "/messages/match");
        clock->advance(200);
        bus.publish(u"connected_socket"_s);
        QVERIFY(waitUntil([&] { return !room.pageFailed() && messages.status() == BlocStatus::success; }));
        QCOMPARE(m_session.requestCount("GET", "/messages/match"), asked + 1);
        QCOMPARE(room.chat(), MatchRoomController::List);
    }

    // A service that shows the history to guests relays new messages only to
    // players: what another player writes between the guest's history and the
    // join comes in once the join is confirmed, without a reload.
    void aMessageWrittenBeforeTheJoinShowsAfterIt()
    {
        const QJsonObject data = m_session.server().data();
        const QString match = anasMatch(data);
        const QString bruno = StandInData::userId(data, u"bruno"_s);
        QCoro::waitFor(cache().match.getMatchById(match));
        QCoro::waitFor(cache().user.getUserById(bruno));
        const QByteArray brunosToken = m_session.server().signIn(u"bruno"_s);
        const QJsonValue history =
            m_session.server().call("GET", u"/messages/match?match="_s + match, {}, brunosToken);
        QCOMPARE(history.toArray().size(), 2);
        m_session.server().clearRequests();
        m_session.server().addFault({{"method", "GET"},
                                     {"path", "/messages/match"},
                                     {"status", 200},
                                     {"body", history},
                                     {"times", 1}});

        MatchesBloc matches;
        MessageBloc messages;
        UserBloc user;
        user.add(UpdateData{{}, QCoro::waitFor(UserService().getUserInfo())});
        QVERIFY(waitUntil([&] { return !user.userId().isEmpty(); }));
        LiveEventBus bus;
        MatchRoomController room(
            matches, messages, user, [](const QString &, const QVariant &) {},
            [&bus](const QString &name) { return bus.on(name); }, joinOnService, nullptr);
        room.setMatchId(match);
        room.start();
        QVERIFY(waitUntil([&] { return messages.roomMessages()->rowCount() == 2; }));
        QCOMPARE(room.chat(), MatchRoomController::List);
        QVERIFY(!room.isPlayer());

        const QJsonObject written{{"conversation", match},
                                  {"creator", bruno},
                                  {"content", "Starting in five minutes"},
                                  {"type", 2},
                                  {"date", Moment::now().toUtc().toIsoString()}};
        m_session.server().call("POST", u"/__test/messages"_s,
                                QJsonObject{{"messages", QJsonArray{written}}});
        room.join();
        QVERIFY(waitUntil([&] { return room.isPlayer() && !room.joining(); }));

        QVERIFY(waitUntil([&] { return messages.roomMessages()->rowCount() == 3; }, 10000));
        QCOMPARE(messages.state().roomMessages.items().first().message.content,
                 u"Starting in five minutes"_s);
        QCOMPARE(room.chat(), MatchRoomController::List);
        QCOMPARE(m_session.requestCount("GET", "/messages/match"), 1);
    }

private:
    ServiceSession m_session;
};

QTEST_GUILESS_MAIN(TestMatchRoomChat)
#include "tst_match_room_chat.moc"
