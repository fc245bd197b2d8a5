/*
 * Turns records into JSON payloads, hands them to the click handler or to the background reply
 * function, and checks which navigation, cache rows and log lines come out. The foreground tests
 * read a recording shell, while the reply tests look in the cache for a message waiting to be
 * sent. The signed-in user comes from the keyring, which init() rewrites before every test and
 * data row, along with emptying the shell's calls, the collected errors and the logs. The cached
 * users and the friendship are stored once in initTestCase() and stay for the whole run, so the
 * later tests depend on them.
 */
#include "cache/records/match_data.h"
#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "core/secure_store.h"
#include "core/uncaught_error.h"
#include "live/local_notifications_service.h"
#include "live/notification_click_handler.h"
#include "live/notification_tap_background.h"
#include "models/chat.h"
#include "models/connection.h"
#include "peers/fresh_cache.h"
#include "peers/notification_server.h"
#include "peers/task_wait.h"
#include "recording_shell.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// These ids tie the fixtures together: u-me is written to the keyring as the signed-in user,
// f-me-bo is the conversation of direct messages, and u-bo has to appear in the route "goNamed
// chat u-bo".
const QString ownId = QStringLiteral("u-me");
const QString partnerId = QStringLiteral("u-bo");
const QString friendshipId = QStringLiteral("f-me-bo");

QString backgroundConfiguration()
{
    return qEnvironmentVariable("QUORVANE_TEST_DATA") + QStringLiteral("/background.env");
}

QString text(const QByteArray &json)
{
    return QString::fromUtf8(json);
}

// The chained assignment calls Moment::now() once, so the three dates of the match are equal.
QString matchPayload()
{
    MatchData match;
    match.id = QStringLiteral("m-7");
    match.game = QStringLiteral("g-1");
    match.title = QStringLiteral("Portal night");
    match.user = partnerId;
    match.date = match.createdAt = match.lastUpdated = Moment::now();
    return text(QJsonDocument(match.toJson()).toJson(QJsonDocument::Compact));
}

// The direction matters: the request row of the click test goes from the partner to the own user,
// while acceptedPayload() nests one going the other way.
ConnectionRequest requestFrom(const QString &sender, const QString &receiver)
{
    ConnectionRequest request;
    request.id = QStringLiteral("r-1");
    request.sender = sender;
    request.receiver = receiver;
    request.createdAt = request.updatedAt = Moment::now();
    return request;
}

QString acceptedPayload()
{
    AcceptedConnection connection;
    connection.friendship.id = friendshipId;
    connection.friendship.user1 = ownId;
    connection.friendship.user2 = partnerId;
    connection.friendship.createdAt = Moment::now();
    connection.request = requestFrom(ownId, partnerId);
    return text(acceptedConnectionToJson(connection));
}

// What the conversation id refers to depends on the type: a friendship for a user message, a match
// or group id for the other two. The message id is fixed, so tests tell messages apart by
// conversation.
ChatMessage chatMessage(const QString &author, ChatMessageType type, const QString &conversation)
{
    ChatMessage message;
    message.id = QStringLiteral("msg-1");
    message.content = QStringLiteral("see you");
    message.type = type;
    message.conversation = conversation;
    message.creator = author;
    message.date = Moment::now();
    return message;
}

QString chatPayload(const QString &author, ChatMessageType type, const QString &conversation)
{
    return text(chatMessageToJson(chatMessage(author, type, conversation)));
}

// Both the level and the whole text must match, so a message with a longer tail does not count. An
// empty history gives false.
bool logged(Logger &logger, LogLevel level, const QString &message)
{
    const auto &history = logger.history();
    return std::any_of(history.cbegin(), history.cend(), [&](const LogEntry &entry) {
        return entry.level == level && entry.message == message;
    });
}

} // namespace

// Clicks on desktop notifications and the background reply, against a real
// notification server on the private bus, the real keyring and a real cache.
class TestNotificationClicks : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order of declaration, so the handler goes before the
    // notification service it was built on, and that service goes before the server.
    std::unique_ptr<NotificationServer> m_server;
    std::unique_ptr<LocalNotificationsService> m_notifications;
    std::unique_ptr<NotificationClickHandler> m_handler;
    RecordingShell m_shell;
    QTemporaryDir m_dir;
    // Filled by the handler installed in initTestCase(), one description for each error that no
    // caller caught.
    QStringList m_uncaught;
    QStringList m_debugLines;

    // The tests look at the shell and the logs directly after this call, so the handler's task has
    // to be finished when it returns.
    void click(const QString &payload) { QTASK_VALUE(m_handler->onDidReceiveNotificationResponse(payload)); }

    // The cache keeps its rows from one test to the next. Filtering by a conversation id that a
    // single test uses keeps the replies of other tests out of the count.
    QList<ChatMessageData> repliesIn(const QString &conversation)
    {
        QList<ChatMessageData> rows;
        for (const ChatMessageData &row :
             QTASK_VALUE(RepositoryManager::instance().chatMessage.getAllSentMessages()))
            if (row.conversation == conversation)
                rows << row;
        return rows;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        // The cache file has to go before the repositories are first used below, or rows of an
        // earlier run would mix with the ones stored here.
        QVERIFY(removeCacheFile());
        // Both lambdas capture this object, so cleanupTestCase() takes them out again before the
        // object is gone.
        DebugOutput::setSink([this](const QString &line) { m_debugLines << line; });
        setUncaughtErrorHandler([this](std::exception_ptr error) { m_uncaught << describeError(error); });
        m_server = std::make_unique<NotificationServer>();
        QVERIFY(m_server->start());
        RepositoryManager &registry = RepositoryManager::instance();
        // With both authors in the cache, a message from either can be handled without fetching a
        // user. The test with u-unknown covers the opposite case.
        for (const auto &[id, name] :
             {std::pair{ownId, QStringLiteral("Me")}, std::pair{partnerId, QStringLiteral("Bo")}}) {
            QVERIFY_TASK(registry.user.createOrUpdateUser(UserCompanion::insert(
                id, name, name.toLower(), QString(), QString(), SubscriptionStatus::free, Moment::now())));
        }
        // This row links f-me-bo to u-bo. A direct message written by the own user names just u-me
        // and f-me-bo, so the partner in its route can be found through the friendship alone.
        QVERIFY_TASK(registry.friendship.createOrUpdateFriendship(FriendshipCompanion::insert(
            friendshipId, partnerId, FriendshipStatus::alive, Moment::now(), Moment::now())));
        // The file of shown notifications lies in a temporary directory, so nothing recorded by an
        // earlier run is picked up. The server was started above because initialize() needs a peer
        // on the bus.
        m_notifications =
            std::make_unique<LocalNotificationsService>(QDBusConnection::sessionBus(), SecureStore(), nullptr,
                                                        m_dir.filePath(QStringLiteral("shown.json")));
        QVERIFY_TASK(m_notifications->initialize());
        m_handler = std::make_unique<NotificationClickHandler>(*m_notifications, m_shell);
    }

    void cleanupTestCase()
    {
        setUncaughtErrorHandler({});
        DebugOutput::setSink({});
    }

    void init()
    {
        // Written anew each time because the "no signed-in user" row removes the entry, and the
        // next test would otherwise run signed out.
        QVERIFY_TASK(SecureStore().write(QStringLiteral("userId"), ownId));
        m_shell.calls.clear();
        m_uncaught.clear();
        m_debugLines.clear();
        m_notifications->logger().clearHistory();
    }

    void aClickOpensTheScreenOfItsPayload_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("navigation");

        QTest::newRow("match row") << matchPayload() << QStringList{QStringLiteral("push /match/m-7")};
        QTest::newRow("connection request") << text(connectionRequestToJson(requestFrom(partnerId, ownId)))
                                            << QStringList{QStringLiteral("pushNamed notifications")};
        QTest::newRow("accepted connection")
            << acceptedPayload() << QStringList{QStringLiteral("goNamed chat u-bo")};
        QTest::newRow("direct message") << chatPayload(partnerId, ChatMessageType::user, friendshipId)
                                        << QStringList{QStringLiteral("goNamed chat u-bo")};
        // The chat to open is that of the other person, not of the author: author u-me in f-me-bo
        // still leads to u-bo.
        QTest::newRow("own direct message") << chatPayload(ownId, ChatMessageType::user, friendshipId)
                                            << QStringList{QStringLiteral("goNamed chat u-bo")};
        QTest::newRow("match message")
            << chatPayload(partnerId, ChatMessageType::match, QStringLiteral("m-9"))
            << QStringList{QStringLiteral("push /match/m-9")};
        // A group message takes the same route as a match message, with its conversation id in the
        // path: g-2 gives /match/g-2.
        QTest::newRow("group message")
            << chatPayload(partnerId, ChatMessageType::group, QStringLiteral("g-2"))
            << QStringList{QStringLiteral("push /match/g-2")};
    }

    void aClickOpensTheScreenOfItsPayload()
    {
        QFETCH(QString, payload);
        QFETCH(QStringList, navigation);
        click(payload);
        // navigation() leaves out the "reveal" entry, which is why the window being raised exactly
        // once is checked separately on the full list of calls.
        QCOMPARE(m_shell.navigation(), navigation);
        QCOMPARE(m_shell.calls.count(QStringLiteral("reveal")), 1);
        QCOMPARE(m_uncaught, QStringList());
    }

    void eachFailedReadingIsLoggedBeforeTheNextKind()
    {
        // A chat message is the kind tried last, so its payload makes the three readings before it
        // fail and leaves one debug line for each, in the order of the attempts.
        click(chatPayload(partnerId, ChatMessageType::user, friendshipId));
        Logger &logger = m_notifications->logger();
        const auto &history = logger.history();
        QStringList debugLines;
        // The text after the first colon is dropped: "Not MatchData payload: reason" becomes "Not
        // MatchData payload", so the wording of the parse error does not matter.
        for (const LogEntry &entry : history)
            if (entry.level == LogLevel::debug)
                debugLines << entry.message.section(QLatin1Char(':'), 0, 0);
        QCOMPARE(debugLines, (QStringList{QStringLiteral("Not MatchData payload"),
                                          QStringLiteral("Not ConnectionRequest payload"),
                                          QStringLiteral("Not AcceptedConnection payload")}));
    }

    void theSummaryOpensNothing()
    {
        // An empty payload is a valid click: the window is raised and an info line is logged, but
        // no route is opened.
        click(QString());
        QCOMPARE(m_shell.calls, QStringList{QStringLiteral("reveal")});
        QVERIFY(logged(m_notifications->logger(), LogLevel::info,
                       QStringLiteral("Notification payload is empty.")));
    }

    void garbageIsReportedAndOpensNothing_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::newRow("not json") << "{not json";
        QTest::newRow("a list") << "[1,2]";
        QTest::newRow("an empty map") << "{}";
        QTest::newRow("a text") << "\"hello\"";
        // Valid JSON with most fields of a chat message but no author, so it must fail at the last
        // reading too instead of being half accepted.
        QTest::newRow("a chat message without its author")
            << R"({"id":"x","content":"c","conversation":"f","date":"2024-01-01T00:00:00Z"})";
    }

    void garbageIsReportedAndOpensNothing()
    {
        QFETCH(QString, payload);
        click(payload);
        QCOMPARE(m_shell.calls, QStringList{QStringLiteral("reveal")});
        // Several kinds are tried on the payload, yet one error in total may be reported. The
        // failures of the earlier readings stay in the debug log.
        QCOMPARE(m_uncaught.size(), 1);
        const auto &history = m_notifications->logger().history();
        QVERIFY(std::any_of(history.cbegin(), history.cend(), [](const LogEntry &entry) {
            return entry.level == LogLevel::error && entry.error;
        }));
    }

    void aChatMessageWhoseAuthorCannotBeReadOpensNothing()
    {
        // Not cached, and no service is configured to fetch it from.
        Configuration::instance().loadFromText(QStringLiteral("API_URL=http://127.0.0.1:1\n"));
        click(chatPayload(QStringLiteral("u-unknown"), ChatMessageType::user, friendshipId));
        QCOMPARE(m_shell.navigation(), QStringList());
        // The payload itself is readable here; it is the author lookup that fails, and this error
        // also ends in the uncaught handler rather than in a route.
        QCOMPARE(m_uncaught.size(), 1);
    }

    void aClickOnTheDesktopReachesTheHandler()
    {
        QVERIFY_TASK(
            m_notifications->displayRoomMessage(chatMessage(partnerId, ChatMessageType::user, friendshipId)));
        // The server gives each notification a number of its own. The client translates the id
        // derived from the conversation into that number, which the signal must carry.
        const std::optional<uint> shown = m_notifications->client().serviceIdOf(
            LocalNotificationsService::conversationNotificationId(friendshipId));
        QVERIFY(shown);
        // The signature "us" stands for an unsigned integer and a string: the server's number and
        // the action key, where "default" is the click on the notification body.
        m_server->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                             {QVariant::fromValue(*shown), QStringLiteral("default")});
        // The signal travels over the bus and is handled later, so the comparison is repeated
        // until it holds or times out. The next line can then read the first call, as the list is
        // no longer empty.
        QTRY_COMPARE(m_shell.navigation(), QStringList{QStringLiteral("goNamed chat u-bo")});
        QCOMPARE(m_shell.calls.first(), QStringLiteral("reveal"));
    }

    void aTypedReplyBecomesAPendingMessage()
    {
        const QString conversation = QStringLiteral("m-reply");
        // The first braces hold the payload and the typed text, the second the path of the
        // configuration to load. The function is called directly, without the click handler or the
        // shell.
        QVERIFY_TASK(notificationTapBackground(
            {chatPayload(partnerId, ChatMessageType::match, conversation), QStringLiteral("on my way")},
            {backgroundConfiguration()}));
        const QList<ChatMessageData> rows = repliesIn(conversation);
        QCOMPARE(rows.size(), 1);
        const ChatMessageData &reply = rows.first();
        QVERIFY(!QUuid::fromString(reply.id).isNull());
        QCOMPARE(QUuid::fromString(reply.id).version(), QUuid::Random);
        QCOMPARE(reply.content, QStringLiteral("on my way"));
        // The author is the user from the keyring, not u-bo who wrote the answered message. The
        // conversation and type, in contrast, are carried over from the payload.
        QCOMPARE(reply.creator, ownId);
        QCOMPARE(reply.type, ChatMessageType::match);
        QCOMPARE(reply.status, ChatMessageStatus::sent);
        QVERIFY(reply.pending);
        QCOMPARE(Configuration::instance().value(QStringLiteral("API_URL")),
                 QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(m_debugLines.contains(QStringLiteral("User ID: ") + ownId));
    }

    void aResponseThatIsNoReplyStoresNothing()
    {
        const QString conversation = QStringLiteral("m-no-reply");
        QVERIFY_TASK(notificationTapBackground(
            {chatPayload(partnerId, ChatMessageType::match, conversation), std::nullopt},
            {backgroundConfiguration()}));
        QCOMPARE(repliesIn(conversation).size(), 0);
        // Not even the "User ID: " line is printed, so a response without typed text ends before
        // the signed-in user is reported.
        QCOMPARE(m_debugLines, QStringList());
    }

    void aReplyThatCannotBeStoredIsOnlyPrinted_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no payload") << QString() << true;
        QTest::newRow("no chat message") << matchPayload() << true;
        QTest::newRow("no signed-in user")
            << chatPayload(partnerId, ChatMessageType::match, QStringLiteral("m-x")) << false;
    }

    void aReplyThatCannotBeStoredIsOnlyPrinted()
    {
        QFETCH(QString, payload);
        QFETCH(bool, signedIn);
        if (!signedIn)
            QVERIFY_TASK(SecureStore().remove(QStringLiteral("userId")));
        // Earlier tests may have left replies in the cache, so the count is compared with its
        // value before the call and not with zero.
        const qsizetype before =
            QTASK_VALUE(RepositoryManager::instance().chatMessage.getAllSentMessages()).size();
        // The task must finish without throwing even though storing fails: the error shows up as a
        // debug line and nowhere else.
        QVERIFY_TASK(notificationTapBackground({payload, QStringLiteral("hi")}, {backgroundConfiguration()}));
        QCOMPARE(QTASK_VALUE(RepositoryManager::instance().chatMessage.getAllSentMessages()).size(), before);
        QVERIFY(std::any_of(m_debugLines.cbegin(), m_debugLines.cend(), [](const QString &line) {
            return line.startsWith(QLatin1String("Error in notificationTapBackground: "));
        }));
    }
};

QTEST_MAIN(TestNotificationClicks)
#include "tst_notification_clicks.moc"
