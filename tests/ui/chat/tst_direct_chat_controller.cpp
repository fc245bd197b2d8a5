#include "cache/repository_manager.h"
#include "live/live_event_bus.h"
#include "peers/stand_in_data.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "state/service_session.h"
#include "ui/chat/direct_chat_controller.h"

#include <QJsonArray>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

// A command as the controller gave it. Name and payload stay together, so a test can check the
// order of commands first and the room of one of them after.
struct Sent {
    QString name;
    QVariant data;
};

// The name is the username in capitals, so a test can tell which of the two the controller shows:
// "carla" has to come back as "CARLA" from userName().
QVariantMap chatUser(const QString &id, const QString &username)
{
    return {{"_id", id}, {"name", username.toUpper()}, {"thumb", QString()}, {"username", username}};
}

// The contents of the rows the controller shows now, newest first.
QStringList shownContents(const DirectChatController &chat)
{
    QStringList contents;
    const ChatHistoryRows *rows = chat.messages();
    // No room open means no rows object. An empty list here lets the waits poll from the moment a
    // user is set.
    if (!rows)
        return contents;
    // roleNames() maps role numbers to names, so the number is found by searching for the name. If
    // no role had that name, key() would give 0, which is the display role.
    const int role = rows->roleNames().key("content");
    for (int row = 0; row < rows->rowCount(); ++row)
        contents << rows->data(rows->index(row, 0), role).toString();
    return contents;
}

} // namespace

// One direct conversation against the stand-in and a real cache: the live
// channel's room follows the chosen user, and a switch never shows the rows of
// the conversation before it.
class TestDirectChatController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the test functions of the whole class, so none of them
        // runs without the bus.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
    }

    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        m_session.reset();
        m_session.signIn(QStringLiteral("ana"));
        // The cache is one instance for the whole process. Rows kept from an earlier test would
        // show up in the counts, such as the three rows expected for Bruno.
        await(RepositoryManager::instance().clearAllData());
        // A copy taken after the reset, used to look up ids. Messages posted later with
        // addMessage() do not appear in it.
        m_data = m_session.server().data();
        m_ana = StandInData::userId(m_data, "ana");
        // Cleared last before a test: a controller that went out of scope at the end of the
        // previous one may have added its leave to the log.
        m_sent.clear();
    }

    void switchingLeavesTheOldRoomBeforeJoiningTheNewOne()
    {
        const QString bruno = StandInData::userId(m_data, "bruno");
        const QString carla = StandInData::userId(m_data, "carla");
        const QString withBruno = StandInData::friendshipId(m_data, m_ana, bruno);
        const QString withCarla = StandInData::friendshipId(m_data, m_ana, carla);
        // Posted before the controller exists, so Carla's first history page already holds this
        // one row, which no other conversation has.
        addMessage(withCarla, carla, QStringLiteral("Carla here"));
        auto chat = std::make_unique<DirectChatController>(recorder(), subscriber(), nullptr);

        chat->setUser(chatUser(bruno, "bruno"));
        QVERIFY(waitUntil([&] { return shownContents(*chat).size() == 3; }));
        QCOMPARE(chat->lookup(), DirectChatController::Found);
        QCOMPARE(chat->room(), withBruno);
        QCOMPARE(names(), QStringList{"chat:join_room"});
        QCOMPARE(m_sent[0].data.toMap(), (QVariantMap{{"room", withBruno}}));

        // Collects the rows visible at each change signal after the switch, so a row of Bruno's
        // that showed for a moment is caught even if it is gone by the end.
        QStringList seenAfterTheSwitch;
        auto look = [&] { seenAfterTheSwitch << shownContents(*chat); };
        connect(chat.get(), &DirectChatController::lookupChanged, this, look);
        connect(chat.get(), &DirectChatController::historyChanged, this, look);
        chat->setUser(chatUser(carla, "carla"));
        // Checked with no wait in between: the leave has to go out inside setUser(), while Carla's
        // room is still being looked up. The join can follow only once that lookup has answered.
        QCOMPARE(names(), (QStringList{"chat:join_room", "chat:leave_room"}));
        QCOMPARE(chat->messages(), nullptr);
        QCOMPARE(chat->room(), QString());
        QCOMPARE(chat->lookup(), DirectChatController::Finding);
        QCOMPARE(chat->userName(), QStringLiteral("CARLA"));

        QVERIFY(waitUntil([&] { return shownContents(*chat) == QStringList{"Carla here"}; }));
        QCOMPARE(names(), (QStringList{"chat:join_room", "chat:leave_room", "chat:join_room"}));
        QCOMPARE(m_sent[2].data.toMap(), (QVariantMap{{"room", withCarla}}));
        // Empty looks add nothing to the list, so after Carla's own text is taken out, whatever
        // remains would be a row of the earlier conversation.
        seenAfterTheSwitch.removeAll(QStringLiteral("Carla here"));
        QCOMPARE(seenAfterTheSwitch, QStringList());

        // The same user again, under another name, keeps the open room.
        chat->setUser(chatUser(carla, "carla2"));
        // Still three commands: the user is recognised by id, so a changed username causes neither
        // a leave nor a join.
        QCOMPARE(m_sent.size(), 3);
        QCOMPARE(chat->room(), withCarla);

        // Destroying the controller leaves the open room, which makes the fourth command.
        chat.reset();
        QCOMPARE(names(),
                 (QStringList{"chat:join_room", "chat:leave_room", "chat:join_room", "chat:leave_room"}));
    }

    void aUserWhoIsNoFriendIsNotFoundAndOpensNoRoom()
    {
        const QString bruno = StandInData::userId(m_data, "bruno");
        const QString diego = StandInData::userId(m_data, "diego");
        auto chat = std::make_unique<DirectChatController>(recorder(), subscriber(), nullptr);
        chat->setUser(chatUser(bruno, "bruno"));
        QVERIFY(waitUntil([&] { return chat->lookup() == DirectChatController::Found; }));

        chat->setUser(chatUser(diego, "diego"));
        QVERIFY(waitUntil([&] { return chat->lookup() == DirectChatController::NotFound; }));
        // The second command is the leave of Bruno's room. It goes out although the new lookup
        // ends without a room to join.
        QCOMPARE(names(), (QStringList{"chat:join_room", "chat:leave_room"}));
        QCOMPARE(chat->messages(), nullptr);
        QCOMPARE(chat->history(), DirectChatController::Initial);
        chat.reset();
        // With no room open, destruction has nothing to leave and the count stays at two.
        QCOMPARE(m_sent.size(), 2);
    }

    void aSwitchDuringTheLookupDropsTheEarlierUser()
    {
        const QString bruno = StandInData::userId(m_data, "bruno");
        const QString carla = StandInData::userId(m_data, "carla");
        auto chat = std::make_unique<DirectChatController>(recorder(), subscriber(), nullptr);
        chat->setUser(chatUser(bruno, "bruno"));
        // Follows at once, with no event loop run by the test in between, so the first lookup has
        // not been waited for.
        chat->setUser(chatUser(carla, "carla"));
        QVERIFY(waitUntil([&] { return chat->lookup() == DirectChatController::Found; }));
        // Bruno's lookup may still answer: it must not open his room over Carla's.
        waitUntil([] { return false; }, 300);
        QCOMPARE(chat->room(), StandInData::friendshipId(m_data, m_ana, carla));
        // One join and no leave: Bruno's room was not joined, so there was nothing to leave when
        // the user changed.
        QCOMPARE(names(), QStringList{"chat:join_room"});
    }

    // Another page over the chat: the chat keeps its messages but is no longer
    // the live channel's open room, until it shows again. Each leave names the
    // room, so a covering page's end cannot empty the room of the chat beneath.
    void aCoveredChatIsNotTheOpenRoomUntilItShowsAgain()
    {
        const QString bruno = StandInData::userId(m_data, "bruno");
        const QString room = StandInData::friendshipId(m_data, m_ana, bruno);
        auto chat = std::make_unique<DirectChatController>(recorder(), subscriber(), nullptr);
        QSignalSpy shownChanges(chat.get(), &DirectChatController::shownChanged);
        chat->setUser(chatUser(bruno, "bruno"));
        QVERIFY(waitUntil([&] { return shownContents(*chat).size() == 3; }));
        const QVariantMap named{{"room", room}};

        chat->setShown(false);
        QCOMPARE(names(), (QStringList{"chat:join_room", "chat:leave_room"}));
        QCOMPARE(m_sent[1].data.toMap(), named);
        QCOMPARE(shownChanges.size(), 1);
        QCOMPARE(chat->room(), room);
        QCOMPARE(chat->lookup(), DirectChatController::Found);
        QCOMPARE(shownContents(*chat).size(), 3);
        // Hiding a hidden chat sends nothing. A second leave would bring the log to three.
        chat->setShown(false);
        QCOMPARE(m_sent.size(), 2);

        chat->setShown(true);
        QCOMPARE(names(), (QStringList{"chat:join_room", "chat:leave_room", "chat:join_room"}));
        QCOMPARE(m_sent[2].data.toMap(), named);

        // Closed while covered: the room was left when the page was covered.
        chat->setShown(false);
        // The log ends at four commands, the last being the leave from setShown(false).
        // Destruction must not add a fifth.
        chat.reset();
        QCOMPARE(names(),
                 (QStringList{"chat:join_room", "chat:leave_room", "chat:join_room", "chat:leave_room"}));
        QCOMPARE(m_sent[3].data.toMap(), named);
    }

    // A chat page built and covered before its friendship is known (a
    // notification click right after opening it) opens the room once it shows.
    void aChatCoveredBeforeItsRoomIsFoundJoinsOnceShown()
    {
        const QString carla = StandInData::userId(m_data, "carla");
        auto chat = std::make_unique<DirectChatController>(recorder(), subscriber(), nullptr);
        chat->setUser(chatUser(carla, "carla"));
        chat->setShown(false);
        QVERIFY(waitUntil([&] { return chat->lookup() == DirectChatController::Found; }));
        // The history loads while the chat is covered; being hidden holds back the join, not the
        // data.
        QVERIFY(waitUntil([&] { return chat->history() == DirectChatController::Loaded; }));
        QCOMPARE(m_sent.size(), 0);

        chat->setShown(true);
        QCOMPARE(names(), QStringList{"chat:join_room"});
        QCOMPARE(m_sent[0].data.toMap(),
                 (QVariantMap{{"room", StandInData::friendshipId(m_data, m_ana, carla)}}));
        chat.reset();
        QCOMPARE(names(), (QStringList{"chat:join_room", "chat:leave_room"}));
    }

    // A single row is enough for Loaded, whatever the status. With no rows the status decides:
    // initial gives Initial, failure gives Failed, and success gives Loaded, since an empty
    // conversation is a valid answer.
    void theHistoryShowsItsMessagesWheneverThereAreAny_data()
    {
        QTest::addColumn<BlocStatus>("status");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<DirectChatController::History>("history");
        QTest::newRow("first load, nothing cached")
            << BlocStatus::initial << true << DirectChatController::Initial;
        QTest::newRow("first load, cached messages")
            << BlocStatus::initial << false << DirectChatController::Loaded;
        QTest::newRow("loaded, no message") << BlocStatus::success << true << DirectChatController::Loaded;
        QTest::newRow("loaded") << BlocStatus::success << false << DirectChatController::Loaded;
        QTest::newRow("failed, nothing to show")
            << BlocStatus::failure << true << DirectChatController::Failed;
        QTest::newRow("failed page, messages shown")
            << BlocStatus::failure << false << DirectChatController::Loaded;
    }

    void theHistoryShowsItsMessagesWheneverThereAreAny()
    {
        QFETCH(BlocStatus, status);
        QFETCH(bool, empty);
        QFETCH(DirectChatController::History, history);
        QCOMPARE(DirectChatController::historyFor(status, empty), history);
    }

    // The chat list cached the newest message only; the service then fails the
    // history's page, and answers again when the live channel is back.
    void aFailedPageKeepsTheMessagesAndIsAskedAgainOnceConnected()
    {
        const QString bruno = StandInData::userId(m_data, "bruno");
        const QString room = StandInData::friendshipId(m_data, m_ana, bruno);
        // Fills the cache through the chat list before the fault is set on the history request, so
        // the controller starts with one row to show.
        await(RepositoryManager::instance().chatMessage.getUsersChats(true, 0));
        m_session.failRequests("POST", "/messages/chat");
        auto chat = std::make_unique<DirectChatController>(recorder(), subscriber(), nullptr);
        chat->setUser(chatUser(bruno, "bruno"));
        QVERIFY(waitUntil([&] { return chat->pageFailed(); }));
        // A failed status with one row in the cache gives Loaded. The failure is reported
        // separately by pageFailed().
        QCOMPARE(chat->history(), DirectChatController::Loaded);
        QCOMPARE(shownContents(*chat), QStringList{"Joined. See you there."});

        // Written straight into the cache, not through the controller, so the second row can
        // appear only if the shown history follows the cache.
        ChatMessageCompanion typed;
        typed.id = QStringLiteral("typed-while-offline");
        typed.status = ChatMessageStatus::sent;
        typed.content = QStringLiteral("Still there?");
        typed.conversation = room;
        typed.creator = m_ana;
        typed.date = Moment::now();
        typed.type = ChatMessageType::user;
        typed.pending = true;
        await(RepositoryManager::instance().chatMessage.createOrUpdate(typed));
        QVERIFY(waitUntil([&] { return shownContents(*chat).size() == 2; }));
        // Rows run newest first, and this one is dated now, so it stands above the cached message.
        QCOMPARE(shownContents(*chat).first(), QStringLiteral("Still there?"));
        QCOMPARE(chat->history(), DirectChatController::Loaded);

        // The fault has to be gone before the bus event below, because that event triggers the new
        // request.
        m_session.server().clearFaults();
        // Counted after the failed request, so the later comparison with asked + 1 measures the
        // retry alone and also rules out a second one.
        const int asked = m_session.requestCount("POST", "/messages/chat");
        m_bus.publish(QStringLiteral("connected_socket"));
        // Four rows are the three the service holds for Bruno plus the pending one, which the
        // loaded page must not remove.
        QVERIFY(waitUntil([&] { return !chat->pageFailed() && shownContents(*chat).size() == 4; }));
        QCOMPARE(m_session.requestCount("POST", "/messages/chat"), asked + 1);
        QCOMPARE(shownContents(*chat).first(), QStringLiteral("Still there?"));
        QCOMPARE(shownContents(*chat).last(), QStringLiteral("Hey Ana, up for GTA tomorrow?"));
    }

    void theInputThatIsNoUserShowsNothing_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::newRow("nothing") << QVariant();
        QTest::newRow("a text") << QVariant(QStringLiteral("bruno"));
        QTest::newRow("a map without id") << QVariant(QVariantMap{{"name", "Bruno"}});
        QTest::newRow("a list") << QVariant(QVariantList{1, 2});
    }

    // The state is checked straight after setUser(): bad input is turned down on the spot, with no
    // lookup to wait for.
    void theInputThatIsNoUserShowsNothing()
    {
        QFETCH(QVariant, input);
        DirectChatController chat(recorder(), subscriber(), nullptr);
        chat.setUser(input);
        QVERIFY(!chat.validUser());
        QCOMPARE(chat.lookup(), DirectChatController::NoUser);
        QCOMPARE(m_sent.size(), 0);
    }

private:
    // The callback holds a pointer to this test object. The controllers are locals of the test
    // functions, so the bus outlives them.
    DirectChatController::Subscriber subscriber()
    {
        return [this](const QString &name) { return m_bus.on(name); };
    }

    DirectChatController::Command recorder()
    {
        return [this](const QString &name, const QVariant &data) { m_sent << Sent{name, data}; };
    }

    QStringList names() const
    {
        QStringList list;
        for (const Sent &sent : m_sent)
            list << sent.name;
        return list;
    }

    void addMessage(const QString &conversation, const QString &creator, const QString &content)
    {
        const QJsonObject message{
            {"conversation", conversation},
            {"creator", creator},
            {"content", content},
            {"date", QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs)},
            {"status", 2}};
        m_session.server().call("POST", QStringLiteral("/__test/messages"),
                                QJsonObject{{"messages", QJsonArray{message}}});
    }

    ServiceSession m_session;
    LiveEventBus m_bus;
    QJsonObject m_data;
    QString m_ana;
    // Commands in the order sent, from whichever controller was built with recorder() during the
    // current test.
    QList<Sent> m_sent;
};

QTEST_MAIN(TestDirectChatController)
#include "tst_direct_chat_controller.moc"
