/*
 * Checks the list of direct chats that ChatMessageRepository builds from cached messages,
 * friendships and users, against a development server with seeded accounts. The server, the cache
 * and the repository are set up once and shared, while tables, recorded requests and planned
 * faults are cleared before each test function and each data row. Tests store messages through the
 * repository, then read the chats once with getUsersChats or follow them with the live list of
 * watchUserChats. What the server was asked is verified from its request log.
 */
#include "cache/chat_message_repository.h"
#include "cache/records/companion_converters.h"
#include "cache/repository_test_support.h"

#include <QTest>

using namespace RepositoryTestSupport;

class TestDirectChatList : public QObject {
    Q_OBJECT

    DevserverProcess m_server;
    // Points at the database that openCache returns by reference; the test does not delete it.
    AppDatabase *m_database = nullptr;
    TestClock m_clock;
    QString m_ana;
    QString m_bruno;
    QString m_anaBruno;
    // Declared last, so it is destroyed first, while the clock it was built with still exists.
    std::unique_ptr<ChatMessageRepository> m_repository;

    // The id doubles as the content and bruno is the creator of every message, so tests vary just
    // the id, conversation, type and date. Going through toCompanion stores the same columns as
    // for any other converted message.
    ChatMessageCompanion message(const QString &id, const QString &conversation, ChatMessageType type,
                                 const Moment &date)
    {
        ChatMessage sent;
        sent.id = id;
        sent.content = id;
        sent.type = type;
        sent.conversation = conversation;
        sent.creator = m_bruno;
        sent.date = date;
        return toCompanion(sent);
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all test functions, so none of them runs with m_database
        // still null.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(startSignedIn(m_server, "tst_direct_chat_list"), qPrintable(m_server.errorText()));
        m_database = &openCache();
        m_ana = seededUserId(m_server, QStringLiteral("ana"));
        m_bruno = seededUserId(m_server, QStringLiteral("bruno"));
        // The friendship's id is also the conversation id of the direct chat, which is why the
        // tests store their messages under it. This match expects ana as user1 and bruno as user2.
        for (const QJsonValue &entry : seeded(m_server, QStringLiteral("friendships"))) {
            const QJsonObject f = entry.toObject();
            if (f.value(QStringLiteral("user1")).toString() == m_ana &&
                f.value(QStringLiteral("user2")).toString() == m_bruno)
                m_anaBruno = f.value(QStringLiteral("_id")).toString();
        }
        m_repository = std::make_unique<ChatMessageRepository>(*m_database, m_clock.clock());
    }

    // The repository outlives the tests, so what it reads has to be emptied here. Clearing the
    // request log lets a test count from zero, and clearing the faults keeps one data row's
    // failure out of the next.
    void init()
    {
        emptyEveryTable(*m_database);
        m_server.clearRequests();
        m_server.clearFaults();
    }

    // With the tables empty, the chat, its user and its message must come from the server. The
    // unread count is checked twice: in the returned chat and in the conversation row, which shows
    // that the refresh also stored it.
    void refreshStoresTheChatsAndTheirUnreadCounts()
    {
        const QList<UserChat> chats = await(m_repository->getUsersChats(true, 0));
        QCOMPARE(requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/messages/users")).size(), 1);
        QCOMPARE(chats.size(), 1);
        QCOMPARE(chats.first().user.id, m_bruno);
        QCOMPARE(chats.first().message.conversation, m_anaBruno);
        // Bruno's last message has not been read by ana.
        QCOMPARE(chats.first().unreadCount, 1);
        QCOMPARE(await(ConversationRepository(*m_database).get(m_anaBruno))->unreadCount, 1);
    }

    // A cached message is enough to list a chat without asking for the chat list. Its unread count
    // is 0 because no refresh has stored one since the tables were emptied. The friendship was
    // emptied too, so it is fetched once.
    void withoutRefreshTheChatListIsNotAsked()
    {
        await(m_repository->createOrUpdate(
            message(QStringLiteral("m1"), m_anaBruno, ChatMessageType::user, m_clock.now())));
        // From here the log covers the read alone, not what happened while the message was stored.
        m_server.clearRequests();
        const QList<UserChat> chats = await(m_repository->getUsersChats(false, 0));
        QCOMPARE(chats.size(), 1);
        QCOMPARE(chats.first().unreadCount, 0);
        QCOMPARE(requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/messages/users")).size(), 0);
        QCOMPARE(requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/friendship/get")).size(), 1);
    }

    // The ids sort in opposite directions in the two rows. Breaking the tie by id, upwards or
    // downwards, would satisfy one row and fail the other, so both pass just when the order of
    // storing decides.
    void ofMessagesOfOneSecondTheOneStoredLastIsTheChatsNewest_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("later id stored last") << QStringLiteral("a-first") << QStringLiteral("z-second");
        QTest::newRow("earlier id stored last") << QStringLiteral("z-first") << QStringLiteral("a-second");
    }

    // Dates are kept in whole seconds, so two messages of one second tie on
    // their date; every delivery of the list must still show the latest one.
    void ofMessagesOfOneSecondTheOneStoredLastIsTheChatsNewest()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        std::unique_ptr<LiveList<UserChat>> list(m_repository->watchUserChats());
        QVERIFY(waitForDelivery(list.get(), 1));
        // An empty list gives an empty id, so the waits below can poll before the first message
        // has arrived.
        const auto newestId = [&] {
            return list->items().isEmpty() ? QString() : list->items().first().message.id;
        };
        // Starting on a full second leaves room for the half second added below: 10.0 and 10.5,
        // for example, are both kept as 10. Starting at 10.7 would carry the second message over
        // into 11, and there would be no tie.
        const Moment sameSecond = m_clock.now().wholeSeconds();
        await(m_repository->createOrUpdate(message(first, m_anaBruno, ChatMessageType::user, sameSecond)));
        // The first message must be seen before the second is stored; otherwise the list might go
        // straight to the second and the change from one to the other would not be tested.
        QVERIFY(waitUntil([&] { return newestId() == first; }));
        await(m_repository->createOrUpdate(
            message(second, m_anaBruno, ChatMessageType::user, sameSecond.addMicroseconds(500000))));
        QVERIFY(waitUntil([&] { return newestId() == second; }));
        QCOMPARE(await(m_repository->getUsersChats(false, 0)).first().message.id, second);
    }

    // Status 0 stands for a closed port. That and a 503 say nothing about the friendship, so the
    // cached chat stays; a 404 or 403 is an answer about the friendship or the friend and removes
    // it.
    void aChatListFromYesterdayIsListedWhileTheServiceCannotBeReached_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("listed");
        const QString friendship = QStringLiteral("/friendship/get");
        QTest::newRow("the port is closed") << friendship << 0 << true;
        QTest::newRow("a gateway answers 503") << friendship << 503 << true;
        QTest::newRow("the friendship is refused (404)") << friendship << 404 << false;
        QTest::newRow("the friend is refused (403)") << QStringLiteral("/user/info/") << 403 << false;
    }

    // The chat list of a start on yesterday's cache while the service is away.
    void aChatListFromYesterdayIsListedWhileTheServiceCannotBeReached()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, listed);
        await(m_repository->createOrUpdate(
            message(QStringLiteral("m1"), m_anaBruno, ChatMessageType::user, m_clock.now())));
        // This read brings the friendship and bruno's user row into the cache, so that there are
        // rows whose stamps can be set back by a day.
        QCOMPARE(await(m_repository->getUsersChats(false, 0)).size(), 1);
        const Moment yesterday = m_clock.now().addSeconds(-86400);
        setStamp(*m_database, QStringLiteral("friendship"), m_anaBruno, yesterday);
        setStamp(*m_database, QStringLiteral("user"), m_bruno, yesterday);
        // Just the user path ends in a slash and takes bruno's id as its last part; the friendship
        // path is used as it stands.
        if (path.endsWith(QLatin1Char('/')))
            path += m_bruno;

        // Planned before the list is opened, so that already its first delivery has to cope with
        // the fault.
        const auto fault = planRefreshFault(m_server, path, status);
        std::unique_ptr<LiveList<UserChat>> list(m_repository->watchUserChats());
        QVERIFY(waitForDelivery(list.get(), 1));
        QCOMPARE(list->items().size(), listed ? 1 : 0);
        if (listed) {
            QCOMPARE(list->items().first().user.id, m_bruno);
            QCOMPARE(list->items().first().message.id, QStringLiteral("m1"));
        }
    }

    // One chat with an unknown friendship must not cost the live list its other chats, whereas the
    // single read fails as a whole.
    void unknownFriendshipFailsTheReadAndLeavesTheLiveList()
    {
        std::unique_ptr<LiveList<UserChat>> list(m_repository->watchUserChats());
        QVERIFY(waitForDelivery(list.get(), 1));
        QVERIFY(list->items().isEmpty());

        await(m_repository->createOrUpdate(
            message(QStringLiteral("m1"), m_anaBruno, ChatMessageType::user, m_clock.now())));
        QVERIFY(waitUntil([&] { return list->items().size() == 1; }));
        QCOMPARE(list->items().first().message.id, QStringLiteral("m1"));

        // Taken before the two writes, so deliveries caused by either of them count towards the
        // wait below.
        const int seen = list->deliveries();
        await(m_repository->createOrUpdate(message(QStringLiteral("x1"), QStringLiteral("match1"),
                                                   ChatMessageType::match, m_clock.now().addSeconds(5))));
        await(m_repository->createOrUpdate(message(QStringLiteral("y1"), QStringLiteral("nofriend"),
                                                   ChatMessageType::user, m_clock.now().addSeconds(10))));
        // The list holds one chat before and after, so its size cannot show that the writes were
        // handled. Waiting for two more deliveries keeps the checks from passing on the old list.
        // The message of type match and the one of an unknown friend are both newer than m1, yet
        // neither appears.
        QVERIFY(waitUntil([&] { return list->deliveries() >= seen + 2; }));
        QCOMPARE(list->items().size(), 1);
        QCOMPARE(list->items().first().message.id, QStringLiteral("m1"));
        QVERIFY(failureOf(m_repository->getUsersChats(false, 0)));
    }
};

QTEST_GUILESS_MAIN(TestDirectChatList)
#include "tst_direct_chat_list.moc"
