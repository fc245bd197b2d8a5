/*
 * Drives LocalNotificationsService over the session bus and checks what reaches a
 * NotificationServer owned by the test. Users, a game and a match are put in the cache once, so
 * that ids turn into the names seen in titles. Before each test a new service is built with an
 * empty buffer, a stored user id and a record file named after the test function, and the server's
 * call log is cleared. Tests then feed in messages, requests or invitations, wait for the tasks to
 * end, and read the logged Notify and CloseNotification calls by argument position.
 */
#include "cache/repository_manager.h"
#include "core/debug_output.h"
#include "core/secure_store.h"
#include "i18n/locale_settings.h"
#include "live/local_notifications_service.h"
#include "live/notification_icons.h"
#include "peers/notification_server.h"
#include "peers/task_wait.h"

#include <QCoroTask>
#include <QDBusArgument>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each message gets a new id, m-1, m-2 and so on, because the counter lives for the whole run. The
// type is left at its default; a test that needs a match message sets it afterwards.
ChatMessage messageIn(const QString &conversation, const QString &author, const QString &content)
{
    static int serial = 0;
    ChatMessage message;
    message.id = QStringLiteral("m-%1").arg(++serial);
    message.content = content;
    message.conversation = conversation;
    message.creator = author;
    message.date = Moment::now();
    return message;
}

// The helpers below read Notify arguments by their place in the desktop notification standard: 1
// is the replaced id, 2 the icon, 3 the title, 4 the body, 5 the actions and 6 the hints.
QString titleOf(const NotificationServer::Call &call)
{
    return call.arguments.value(3).toString();
}
QString bodyOf(const NotificationServer::Call &call)
{
    return call.arguments.value(4).toString();
}
// Zero means a new notification; another value is the server id of the one being replaced.
uint replacedOf(const NotificationServer::Call &call)
{
    return call.arguments.value(1).toUInt();
}
QVariantMap hintsOf(const NotificationServer::Call &call)
{
    // The hints are a D-Bus dictionary, which may still be packed in a QDBusArgument, so a plain
    // toMap() would not be enough.
    return qdbus_cast<QVariantMap>(call.arguments.value(6));
}
QString categoryOf(const NotificationServer::Call &call)
{
    return hintsOf(call).value(QStringLiteral("category")).toString();
}

// The receiver is the user that init() stores, so this is an incoming request. The id follows from
// the sender: u-ana gives r-u-ana, and two calls for one sender share it.
ConnectionRequest requestFrom(const QString &sender)
{
    ConnectionRequest request;
    request.id = QStringLiteral("r-%1").arg(sender);
    request.sender = sender;
    request.receiver = QStringLiteral("u-me");
    request.createdAt = request.updatedAt = Moment::now();
    return request;
}

// Serves both as the match's id in the cache and as the conversation of its chat, which is how a
// mention leads to the match's title.
const QString matchId = QStringLiteral("m-night");
// What the record of shown notifications may weigh whatever arrives.
constexpr qint64 recordGoal = 64 * 1024;

} // namespace

// What the desktop shows, against a real notification server and a real cache.
class TestLocalNotificationsService : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run, while the service below is replaced before each test. Being
    // declared first, it is also destroyed after the service.
    std::unique_ptr<NotificationServer> m_server;
    std::unique_ptr<LocalNotificationsService> m_service;
    QTemporaryDir m_dir;
    DebugOutput::Sink m_previousSink;

    // Holds the calls since the last clearCalls(), oldest first, so indexes in the tests follow
    // the order of sending.
    QList<NotificationServer::Call> notifies() const { return m_server->callsOf(QStringLiteral("Notify")); }

    // Waits until the task has ended, so a test can count the server's calls on the next line.
    void show(const ChatMessage &message) { QTASK_VALUE(m_service->displayRoomMessage(message)); }

private slots:
    void initTestCase()
    {
        // A skip here skips the whole class, since nothing in it can run without a session bus.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        // Drops debug output during the run; the sink it replaces is kept for cleanupTestCase().
        m_previousSink = DebugOutput::setSink([](const QString &) {});
        m_server = std::make_unique<NotificationServer>();
        QVERIFY(m_server->start());
        RepositoryManager &registry = RepositoryManager::instance();
        // Titles are built from these rows: a message by u-ana is expected under the title Ana.
        // The username is the lower-case name, here ana.
        for (const auto &[id, name] : {std::pair{QStringLiteral("u-ana"), QStringLiteral("Ana")},
                                       std::pair{QStringLiteral("u-bo"), QStringLiteral("Bo")},
                                       std::pair{QStringLiteral("u-cy"), QStringLiteral("Cy")}}) {
            QVERIFY_TASK(registry.user.createOrUpdateUser(UserCompanion::insert(
                id, name, name.toLower(), QString(), QString(), SubscriptionStatus::free, Moment::now())));
        }
        // Stored ahead of the match, which refers to it by the id g-1.
        QVERIFY_TASK(registry.games.createOrUpdateGame(
            GameCompanion::insert(QStringLiteral("g-1"), QStringLiteral("Destiny 2"),
                                  QStringLiteral("destiny-2"), 7, {}, {}, QString())));
        QVERIFY_TASK(registry.match.createOrUpdateMatch(MatchCompanion::insert(
            matchId, QStringLiteral("g-1"), QStringLiteral("Destiny 2 night"), PlatformId::pc, Moment::now(),
            QStringLiteral("u-bo"), QString(), 60, false, MatchStatus::waiting, {}, {}, {}, Moment::now())));
    }

    void cleanupTestCase() { DebugOutput::setSink(m_previousSink); }

    void init()
    {
        // Written before each test because withoutAStoredUserNothingIsShown() removes it.
        QVERIFY_TASK(SecureStore().write(QStringLiteral("userId"), QStringLiteral("u-me")));
        // The rows of a data-driven test share one record file, as the name holds only the
        // function. What an earlier row left shown may therefore be closed by initialize(), which
        // is why the log is cleared after it and not before.
        m_service = std::make_unique<LocalNotificationsService>(
            QDBusConnection::sessionBus(), SecureStore(), nullptr,
            m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".json")));
        QVERIFY_TASK(m_service->initialize());
        m_server->clearCalls();
    }

    // Two messages in A and one in B give four Notify calls: A, A again in place of the first, B,
    // and then a summary of 2 chats and 3 messages. Deleting A leaves a single chat, so the
    // summary is closed as well.
    void oneNotificationPerConversationAndASummary()
    {
        show(messageIn(QStringLiteral("A"), QStringLiteral("u-ana"), QStringLiteral("first")));
        QCOMPARE(notifies().size(), 1);
        // serviceIdOf() turns the client's own number into the id the server handed out. The
        // dereference relies on the count checked above: a notification has been shown.
        const uint firstId = *m_service->client().serviceIdOf(
            LocalNotificationsService::conversationNotificationId(QStringLiteral("A")));
        QCOMPARE(titleOf(notifies().at(0)), QStringLiteral("Ana"));
        QCOMPARE(hintsOf(notifies().at(0)).value(QStringLiteral("urgency")).value<uchar>(), uchar(2));
        // Actions are a flat list of key and label pairs, so index 1 is the label of the first
        // action.
        QCOMPARE(notifies().at(0).arguments.value(5).toStringList().value(1), QStringLiteral("Reply"));

        show(messageIn(QStringLiteral("A"), QStringLiteral("u-ana"), QStringLiteral("second")));
        QCOMPARE(notifies().size(), 2);
        QCOMPARE(replacedOf(notifies().at(1)), firstId);
        QCOMPARE(bodyOf(notifies().at(1)), QStringLiteral("second"));

        show(messageIn(QStringLiteral("B"), QStringLiteral("u-bo"), QStringLiteral("hello")));
        const auto calls = notifies();
        QCOMPARE(calls.size(), 4);
        QCOMPARE(titleOf(calls.at(2)), QStringLiteral("Bo"));
        QCOMPARE(titleOf(calls.at(3)), QStringLiteral("2 chats"));
        QCOMPARE(bodyOf(calls.at(3)), QStringLiteral("3 new messages"));
        QCOMPARE(calls.at(3).arguments.value(5).toStringList(),
                 (QStringList{QStringLiteral("default"), QStringLiteral("2 chats with new messages")}));
        // A summary raised by a new message has an empty icon argument; the one refreshed after a
        // chat is closed is checked for an icon in a later test.
        QCOMPARE(calls.at(3).arguments.value(2).toString(), QString());
        // Urgency is a single byte in the standard: 1 is normal, and the 2 expected for the chat
        // message above is critical.
        QCOMPARE(hintsOf(calls.at(3)).value(QStringLiteral("urgency")).value<uchar>(), uchar(1));
        QCOMPARE(categoryOf(calls.at(3)), QStringLiteral("im.received"));

        // Read while the summary is still up, because the id is needed below to tell which close
        // belongs to it.
        const uint summaryServiceId = *m_service->client().serviceIdOf(LocalNotificationsService::summaryId);
        QVERIFY_TASK(m_service->deleteRoomMessages(QStringLiteral("A")));
        const auto closes = m_server->callsOf(QStringLiteral("CloseNotification"));
        // The order counts too: the chat's own notification goes first, then the summary.
        QCOMPARE(closes.size(), 2);
        QCOMPARE(closes.at(0).arguments.value(0).toUInt(), firstId);
        QCOMPARE(closes.at(1).arguments.value(0).toUInt(), summaryServiceId);
        QCOMPARE(m_service->bufferedConversations(), 1);
    }

    // The conversation opens while its message is still read from the store
    // and the cache, before anything reaches the server: nothing shows.
    void aConversationOpenedWhileItsMessageIsReadRaisesNothing()
    {
        // The task is kept instead of awaited. It runs up to its first suspension and stays there
        // until the event loop turns.
        QCoro::Task<> shown = m_service->displayRoomMessage(
            messageIn(QStringLiteral("A"), QStringLiteral("u-ana"), QStringLiteral("first")));
        // Guards the test itself: had the task already finished, the deletion would come too late
        // to test anything.
        QVERIFY(!shown.isReady());
        QVERIFY_TASK(m_service->deleteRoomMessages(QStringLiteral("A")));
        // A QCoro task can be moved but not copied. Waiting for its end ensures that the counts
        // below are final.
        QVERIFY_TASK(std::move(shown));
        QCOMPARE(notifies().size(), 0);
        // The client must not remember an id either, or a later message would try to replace
        // something never shown.
        QVERIFY(!m_service->client()
                     .serviceIdOf(LocalNotificationsService::conversationNotificationId(QStringLiteral("A")))
                     .has_value());
        QCOMPARE(m_service->bufferedConversations(), 0);
    }

    // With three chats of one message each, removing B leaves two, so the summary stays and is
    // sent again with 2 chats and 2 messages.
    void closingOneOfThreeRefreshesTheSummaryWithTheAppIcon()
    {
        show(messageIn(QStringLiteral("A"), QStringLiteral("u-ana"), QStringLiteral("a")));
        show(messageIn(QStringLiteral("B"), QStringLiteral("u-bo"), QStringLiteral("b")));
        show(messageIn(QStringLiteral("C"), QStringLiteral("u-cy"), QStringLiteral("c")));
        // Drops the calls made while setting up, so that only the refresh is counted.
        m_server->clearCalls();
        QVERIFY_TASK(m_service->deleteRoomMessages(QStringLiteral("B")));
        const auto calls = notifies();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(titleOf(calls.at(0)), QStringLiteral("2 chats"));
        QCOMPARE(bodyOf(calls.at(0)), QStringLiteral("2 new messages"));
        const QString icon = calls.at(0).arguments.value(2).toString();
        QCOMPARE(icon, NotificationIcons::applicationIcon());
        // The icon has to be a file URL to an existing file; on failure the value is printed.
        QVERIFY2(QUrl(icon).isLocalFile() && QFileInfo(QUrl(icon).toLocalFile()).isFile(), qPrintable(icon));
        // Under the standard, image data takes precedence over the icon argument, so its presence
        // would hide the icon checked above.
        QVERIFY(!hintsOf(calls.at(0)).contains(QStringLiteral("image-data")));
    }

    // The first column picks the service call in the test below, and the second is the hint that
    // call must send.
    void eachKindCarriesItsCategory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("category");
        QTest::newRow("chat message") << "chat"
                                      << "im.received";
        QTest::newRow("connection request") << "request"
                                            << "presence";
        QTest::newRow("connection accepted") << "accepted"
                                             << "presence";
        QTest::newRow("match invitation") << "invitation"
                                          << "im";
    }

    void eachKindCarriesItsCategory()
    {
        QFETCH(QString, kind);
        QFETCH(QString, category);
        if (kind == QLatin1String("chat")) {
            show(messageIn(QStringLiteral("A"), QStringLiteral("u-ana"), QStringLiteral("hi")));
        } else if (kind == QLatin1String("request")) {
            QVERIFY_TASK(m_service->requestConnection(requestFrom(QStringLiteral("u-ana"))));
        } else if (kind == QLatin1String("accepted")) {
            // The reverse direction of requestFrom(): the stored user sent this request, so the
            // receiver set by the helper is replaced by u-bo.
            AcceptedConnection connection;
            connection.friendship.id = QStringLiteral("f-me-bo");
            connection.friendship.user1 = QStringLiteral("u-me");
            connection.friendship.user2 = QStringLiteral("u-bo");
            connection.friendship.createdAt = Moment::now();
            connection.request = requestFrom(QStringLiteral("u-me"));
            connection.request.receiver = QStringLiteral("u-bo");
            QVERIFY_TASK(m_service->requestAccepted(connection));
        } else {
            // Reached for any kind not named above, so a new row needs its own branch.
            QVERIFY_TASK(m_service->displayInvitation(Invitation{
                QStringLiteral("Destiny 2 night"), QString(), matchId, QStringLiteral("u-ana"), {}}));
        }
        const auto calls = notifies();
        // A single chat raises no summary, so each kind gives exactly one call.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(categoryOf(calls.first()), category);
    }

    // A mention in a match chat is no direct message: the title names the match.
    void aMatchMentionSaysTheMatchInItsTitle_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << "en"
                                 << "Ana in Destiny 2 night";
        QTest::newRow("Spanish") << "es"
                                 << "Ana en Destiny 2 night";
    }

    // The title joins the author's name, a translated word and the match's cached name: Ana, in,
    // Destiny 2 night. Only the word between them changes with the language.
    void aMatchMentionSaysTheMatchInItsTitle()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QVERIFY_TASK(LocaleSettings::instance().setLocale(language == QLatin1String("es") ? AppLocale::es
                                                                                          : AppLocale::en));
        // A failed check returns early, so the reset sits in a scope guard; otherwise later tests
        // would compare English texts against Spanish ones.
        auto english = qScopeGuard([] { QVERIFY_TASK(LocaleSettings::instance().setLocale(AppLocale::en)); });
        ChatMessage mention = messageIn(matchId, QStringLiteral("u-ana"), QStringLiteral("@me ready?"));
        // Set by hand because messageIn() leaves the type alone.
        mention.type = ChatMessageType::match;
        show(mention);
        const auto calls = notifies();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(titleOf(calls.first()), title);
        QCOMPARE(bodyOf(calls.first()), QStringLiteral("@me ready?"));
    }

    // The earlier run ended without quitting: its notifications could no longer be answered.
    void aStartClosesTheNotificationsOfTheEarlierRun()
    {
        show(messageIn(QStringLiteral("A"), QStringLiteral("u-ana"), QStringLiteral("left behind")));
        const uint shown = *m_service->client().serviceIdOf(
            LocalNotificationsService::conversationNotificationId(QStringLiteral("A")));
        // Takes the same record file as the service from init(), which is how the new one learns
        // what was shown. The assignment builds the new service before it destroys the old one.
        m_service = std::make_unique<LocalNotificationsService>(
            QDBusConnection::sessionBus(), SecureStore(), nullptr,
            m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".json")));
        QVERIFY_TASK(m_service->initialize());
        const auto closes = m_server->callsOf(QStringLiteral("CloseNotification"));
        // init() cleared the log, so the one close seen here comes from the restart and must carry
        // the id shown above.
        QCOMPARE(closes.size(), 1);
        QCOMPARE(closes.first().arguments.value(0).toUInt(), shown);
    }

    // A message of 5,000,000 characters in a chat that is not open: the
    // buffer, the notification, its click's payload and the record of shown
    // notifications keep only what a notification shows, later notifications
    // leave the record small, and the click still names the message's chat.
    void aHugeMessageIsKeptOnlyAsFarAsItsNotificationShowsIt()
    {
        // The same path that init() gave the service, since both ask for the current test
        // function.
        const QString record =
            m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".json"));
        const ChatMessage huge =
            messageIn(QStringLiteral("A"), QStringLiteral("u-ana"), QString(5000000, QLatin1Char('x')));
        show(huge);
        QCOMPARE(notifies().size(), 1);
        // The body may be shorter than the limit but not longer, whatever the length of the
        // message.
        QVERIFY(bodyOf(notifies().first()).size() <= DesktopNotificationClient::bodyLimit);
        QVERIFY2(QFileInfo(record).size() < recordGoal,
                 qPrintable(QString::number(QFileInfo(record).size())));
        // Twenty more chats, C0 to C19, make the service update its record again while A's entry
        // is still in it.
        for (int conversation = 0; conversation < 20; ++conversation)
            show(messageIn(QStringLiteral("C%1").arg(conversation), QStringLiteral("u-bo"),
                           QStringLiteral("hi")));
        QVERIFY2(QFileInfo(record).size() < recordGoal,
                 qPrintable(QString::number(QFileInfo(record).size())));

        QSignalSpy clicked(m_service.get(), &LocalNotificationsService::notificationClicked);
        const uint shown = *m_service->client().serviceIdOf(
            LocalNotificationsService::conversationNotificationId(QStringLiteral("A")));
        // Plays the desktop's part in a click. The signature us stands for an unsigned id and a
        // string key, and default is the key for activating the notification itself.
        m_server->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                             {QVariant::fromValue(shown), QStringLiteral("default")});
        // The signal travels over the bus, so the click is only seen once the event loop has run.
        QVERIFY(clicked.wait(5000));
        const QString payload = clicked.first().first().toString();
        QVERIFY2(payload.size() < 4096, qPrintable(QString::number(payload.size())));
        // Reads the payload back as a message. Only the fields that lead to the chat are compared;
        // the content was shortened and cannot match.
        const ChatMessage named = chatMessageFromJson(payload.toUtf8());
        QCOMPARE(named.id, huge.id);
        QCOMPARE(named.conversation, huge.conversation);
        QCOMPARE(named.creator, huge.creator);
    }

    // Without a user id the message is still buffered, which gives a count of 1, but no Notify
    // call is made.
    void withoutAStoredUserNothingIsShown()
    {
        QVERIFY_TASK(SecureStore().remove(QStringLiteral("userId")));
        show(messageIn(QStringLiteral("A"), QStringLiteral("u-ana"), QStringLiteral("quiet")));
        QCOMPARE(notifies().size(), 0);
        QCOMPARE(m_service->bufferedConversations(), 1);
    }

    // Both calls must fall in one whole second, so the test first waits for the first half of one.
    // Starting at 730 ms, for example, it waits about 270 ms for the next second and then has at
    // least 500 ms left.
    void twoConnectionRequestsInOneSecondReplaceEachOther()
    {
        ConnectionRequest request;
        request.id = QStringLiteral("r-1");
        request.sender = QStringLiteral("u-ana");
        request.receiver = QStringLiteral("u-me");
        request.createdAt = request.updatedAt = Moment::now();
        // Both land in the same whole second unless the clock turns over in between.
        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() % 1000 < 500);
        QVERIFY_TASK(m_service->requestConnection(request));
        QVERIFY_TASK(m_service->requestConnection(request));
        const auto calls = notifies();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(titleOf(calls.at(0)), QStringLiteral("New Ally!"));
        QCOMPARE(bodyOf(calls.at(0)), QStringLiteral("Ana wants to join your team!"));
        // The first request opens a new notification, and the second names an id to replace, so
        // one is left on screen.
        QCOMPARE(replacedOf(calls.at(0)), 0u);
        QVERIFY(replacedOf(calls.at(1)) != 0);
    }

    // The desktop speaks English; the person picked Spanish in the client.
    void aNotificationSpeaksTheClientsLanguageAndLeavesItChosen()
    {
        // Makes the environment disagree with the chosen locale, so Spanish text can only come
        // from the client's setting.
        qputenv("LANGUAGE", "en");
        QVERIFY_TASK(LocaleSettings::instance().setLocale(AppLocale::es));
        // Undoes both the locale and the variable, even when a check below returns early.
        auto english = qScopeGuard([] {
            QVERIFY_TASK(LocaleSettings::instance().setLocale(AppLocale::en));
            qunsetenv("LANGUAGE");
        });
        ConnectionRequest request;
        request.id = QStringLiteral("r-2");
        request.sender = QStringLiteral("u-ana");
        request.receiver = QStringLiteral("u-me");
        request.createdAt = request.updatedAt = Moment::now();

        QVERIFY_TASK(m_service->requestConnection(request));
        show(messageIn(QStringLiteral("A"), QStringLiteral("u-ana"), QStringLiteral("hola")));
        show(messageIn(QStringLiteral("B"), QStringLiteral("u-bo"), QStringLiteral("buenas")));
        const auto calls = notifies();
        // In order: the request, chat A, chat B and the summary that the second chat brings.
        QCOMPARE(calls.size(), 4);
        QCOMPARE(titleOf(calls.at(0)), QStringLiteral("¡Nuevo Aliado!"));
        QCOMPARE(bodyOf(calls.at(0)), QStringLiteral("¡Ana quiere sumarse a tu equipo!"));
        QCOMPARE(calls.at(1).arguments.value(5).toStringList().value(1), QStringLiteral("Responder"));
        QCOMPARE(titleOf(calls.at(3)), QStringLiteral("2 chats"));
        QCOMPARE(bodyOf(calls.at(3)), QStringLiteral("2 mensajes nuevos"));
        QCOMPARE(calls.at(3).arguments.value(5).toStringList().value(1),
                 QStringLiteral("2 chats con mensajes nuevos"));
        // Sending must not change the choice: the locale is still Spanish and still counts as
        // picked by the person, not taken from the device.
        QCOMPARE(LocaleSettings::instance().currentLocale(), AppLocale::es);
        QVERIFY(!LocaleSettings::instance().followsDeviceLocale());
    }

    void deleteAllEmptiesTheBufferAndClosesEverything()
    {
        show(messageIn(QStringLiteral("A"), QStringLiteral("u-ana"), QStringLiteral("a")));
        show(messageIn(QStringLiteral("B"), QStringLiteral("u-bo"), QStringLiteral("b")));
        QVERIFY_TASK(m_service->deleteAllNotifications());
        QCOMPARE(m_service->bufferedConversations(), 0);
        // Two chats and their summary make three closes.
        QCOMPARE(m_server->callsOf(QStringLiteral("CloseNotification")).size(), 3);
    }

    // Covers an empty string and two common id shapes, since the number is computed from text of
    // any length.
    void conversationIdsAreStable_data()
    {
        QTest::addColumn<QString>("conversation");
        QTest::newRow("empty") << "";
        QTest::newRow("object id") << "65f1c2a9e4b0a1b2c3d4e5f6";
        QTest::newRow("uuid") << "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
    }

    // The number must not be negative and must differ from summaryId, or a chat and the summary
    // would replace each other. Equal text must give an equal number, because showing, looking up
    // and closing each compute it anew.
    void conversationIdsAreStable()
    {
        QFETCH(QString, conversation);
        const int id = LocalNotificationsService::conversationNotificationId(conversation);
        QVERIFY(id >= 0);
        QVERIFY(id != LocalNotificationsService::summaryId);
        QCOMPARE(LocalNotificationsService::conversationNotificationId(QString(conversation)), id);
    }
};

// Starts a GUI application instead of the guiless one, as the included QGuiApplication suggests
// for code that deals with icons.
QTEST_MAIN(TestLocalNotificationsService)
#include "tst_local_notifications_service.moc"
