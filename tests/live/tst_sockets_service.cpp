#include "api/live_channel_logger.h"
#include "cache/repository_manager.h"
#include "cache/sql/database_connection.h"
#include "core/configuration.h"
#include "core/debug_output.h"
#include "core/secure_store.h"
#include "live/local_notifications_service.h"
#include "live/socket_io_client.h"
#include "live/sockets_service.h"
#include "peers/raw_http_server.h"
#include "peers/task_wait.h"
#include "socket_io_peer.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

QVariantMap mapOf(const char *json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

bool loggedLine(const QString &text)
{
    const auto &history = liveChannelLogger().history();
    return std::any_of(history.cbegin(), history.cend(),
                       [&](const LogEntry &entry) { return entry.message == text; });
}

} // namespace

// The channel against the real socket.io server, with the session's real keyring.
class TestSocketsService : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SocketIoPeer> m_peer;
    DebugOutput::Sink m_previousSink;

    static SocketsService::Dependencies quickReconnection()
    {
        SocketsService::Dependencies dependencies;
        dependencies.connectionTemplate.reconnectionDelay = 50ms;
        dependencies.connectionTemplate.reconnectionDelayMax = 200ms;
        return dependencies;
    }

    // Starts the channel and waits until its connection reached the server.
    QJsonObject startConnected(SocketsService &channel)
    {
        QTASK_VALUE(channel.run());
        if (!channel.socket() || !QTest::qWaitFor([&] { return channel.socket()->isConnected(); }, 10000))
            return {};
        const QString sid = channel.socket()->id();
        return m_peer->take(QStringLiteral("connection"), [sid](const QJsonObject &report) {
            return report.value(QStringLiteral("sid")).toString() == sid;
        });
    }

    QJsonObject nextClientEvent(const QString &name)
    {
        return m_peer->take(QStringLiteral("client_event"), [name](const QJsonObject &report) {
            return report.value(QStringLiteral("name")).toString() == name;
        });
    }

    int chatMessagesSent(const QString &id) const
    {
        const auto events = m_peer->seen(QStringLiteral("client_event"));
        return int(std::count_if(events.cbegin(), events.cend(), [&](const QJsonObject &event) {
            return event.value(QStringLiteral("name")).toString() == QLatin1String("chat:message") &&
                   event.value(QStringLiteral("args"))
                           .toArray()
                           .first()
                           .toObject()
                           .value(QStringLiteral("id"))
                           .toString() == id;
        }));
    }

    int resendPasses() const
    {
        const auto &history = liveChannelLogger().history();
        return int(std::count_if(history.cbegin(), history.cend(), [](const LogEntry &entry) {
            return entry.message.endsWith(QLatin1String(" pending message(s) to resend."));
        }));
    }

    // Marks the peer's reports of chat messages with that id as taken, so
    // that later tests waiting for a chat message do not see them.
    void forgetChatMessages(const QString &id)
    {
        const auto withId = [id](const QJsonObject &event) {
            return event.value(QStringLiteral("name")).toString() == QLatin1String("chat:message") &&
                   event.value(QStringLiteral("args"))
                           .toArray()
                           .first()
                           .toObject()
                           .value(QStringLiteral("id"))
                           .toString() == id;
        };
        while (!m_peer->take(QStringLiteral("client_event"), withId, 0).isEmpty()) {
        }
    }

    // Everything the channel emitted before has reached the peer once this marker has.
    bool drain(SocketsService &channel)
    {
        channel.invoke(QStringLiteral("user:logout"));
        return !nextClientEvent(QStringLiteral("user:logout")).isEmpty();
    }

    // The acknowledgements of everything the channel emitted before have reached
    // it once this probe's has: the peer answers in arrival order.
    static bool acknowledgementsArrived(SocketsService &channel)
    {
        const auto answered = std::make_shared<bool>(false);
        channel.socket()->emitEvent(QStringLiteral("probe"), {},
                                    [answered](const QJsonArray &) { *answered = true; });
        return QTest::qWaitFor([answered] { return *answered; }, 10000);
    }

    // Takes the "chat:init_chat" events the peer saw whose room starts with
    // the prefix; their rooms in arrival order.
    QStringList takeInitChatRooms(const QString &prefix)
    {
        const auto matches = [prefix](const QJsonObject &event) {
            return event.value(QStringLiteral("name")).toString() == QLatin1String("chat:init_chat") &&
                   event.value(QStringLiteral("args")).toArray().first().toString().startsWith(prefix);
        };
        QStringList rooms;
        for (QJsonObject event = m_peer->take(QStringLiteral("client_event"), matches, 0); !event.isEmpty();
             event = m_peer->take(QStringLiteral("client_event"), matches, 0))
            rooms << event.value(QStringLiteral("args")).toArray().first().toString();
        return rooms;
    }

    static void storeOwnUser()
    {
        QVERIFY_TASK(RepositoryManager::instance().user.createOrUpdateUser(
            UserCompanion::insert(QStringLiteral("user-1"), QStringLiteral("Ana"), QStringLiteral("ana"),
                                  QString(), QString(), SubscriptionStatus::free, Moment::now())));
    }

    static void storePending(const QString &id)
    {
        QVERIFY_TASK(RepositoryManager::instance().chatMessage.createOrUpdate(ChatMessageCompanion::insert(
            id, ChatMessageStatus::sent, QStringLiteral("waiting"), QStringLiteral("f-1"),
            QStringLiteral("user-1"), Moment::now(), ChatMessageType::user, {}, {}, true)));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        m_previousSink = DebugOutput::setSink([](const QString &) {});
        m_peer = std::make_unique<SocketIoPeer>();
        QVERIFY2(m_peer->start(), "the socket.io peer did not start");
        QVERIFY_TASK(SecureStore().write(QStringLiteral("token"), QStringLiteral("session-token")));
        QVERIFY_TASK(SecureStore().write(QStringLiteral("userId"), QStringLiteral("user-1")));
    }

    void cleanupTestCase() { DebugOutput::setSink(m_previousSink); }

    void init()
    {
        Configuration::instance().loadFromText(QStringLiteral("SOCKETS_URL=") + m_peer->url().toString());
        QVERIFY_TASK(SecureStore().remove(QStringLiteral("lastSyncDate")));
        liveChannelLogger().clearHistory();
    }

    void handshakeCarriesTheTokenAndTheEmptyHeader()
    {
        SocketsService channel(quickReconnection());
        const QJsonObject connection = startConnected(channel);
        QCOMPARE(connection.value(QStringLiteral("auth")).toObject(),
                 (QJsonObject{{QStringLiteral("token"), QStringLiteral("session-token")}}));
        const QJsonObject headers = connection.value(QStringLiteral("headers")).toObject();
        QVERIFY(headers.contains(QStringLiteral("fcm_token")));
        QCOMPARE(headers.value(QStringLiteral("fcm_token")).toString(), QString());
        QCOMPARE(channel.userId(), std::optional<QString>(QStringLiteral("user-1")));
        QVERIFY(loggedLine(QStringLiteral("SocketsService: connecting to ") + m_peer->url().toString()));
        QVERIFY(std::none_of(liveChannelLogger().history().cbegin(), liveChannelLogger().history().cend(),
                             [](const LogEntry &entry) {
                                 return entry.formatted().contains(QLatin1String("session-token"));
                             }));
    }

    void commandsBeforeTheFirstStartReachTheServiceOnceInOrder()
    {
        SocketsService channel(quickReconnection());
        channel.invoke(QStringLiteral("chat:init_chat"),
                       QVariantMap{{QStringLiteral("room"), QStringLiteral("early-a")}});
        channel.invoke(QStringLiteral("chat:init_chat"),
                       QVariantMap{{QStringLiteral("room"), QStringLiteral("early-b")}});
        QVERIFY(loggedLine(QStringLiteral("SocketsService: invoke(chat:init_chat) buffered.")));
        QVERIFY(!startConnected(channel).isEmpty());
        QVERIFY(drain(channel));
        QCOMPARE(takeInitChatRooms(QStringLiteral("early-")),
                 (QStringList{QStringLiteral("early-a"), QStringLiteral("early-b")}));
        QCOMPARE(channel.currentRoom(), QStringLiteral("early-b"));
    }

    void commandsOfAnEndedSessionAreNeverSent_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("logout before the start") << true;
        QTest::newRow("session ended before the start") << false;
    }

    void commandsOfAnEndedSessionAreNeverSent()
    {
        QFETCH(bool, stopped);
        quint64 session = 1;
        SocketsService::Dependencies dependencies = quickReconnection();
        dependencies.currentSession = [&session] { return session; };
        SocketsService channel(std::move(dependencies));
        const QString gone = QStringLiteral("gone-") + QString::fromLatin1(QTest::currentDataTag());
        channel.invoke(QStringLiteral("chat:init_chat"), QVariantMap{{QStringLiteral("room"), gone}});
        if (stopped)
            channel.stop();
        else
            session = 2;
        QVERIFY(!startConnected(channel).isEmpty());
        QVERIFY(drain(channel));
        QCOMPARE(takeInitChatRooms(gone), QStringList());
        QCOMPARE(channel.currentRoom(), QString());
    }

    void commandsDuringTheStartRunBeforeServiceStarted()
    {
        SocketsService channel(quickReconnection());
        QStringList busOrder;
        auto started = channel.on(QStringLiteral("service_started"));
        auto status = channel.on(QStringLiteral("socket_status"));
        connect(started.get(), &LiveEventSubscription::received, this,
                [&] { busOrder << QStringLiteral("started"); });
        connect(status.get(), &LiveEventSubscription::received, this,
                [&] { busOrder << QStringLiteral("status"); });

        auto run = channel.run();
        QVERIFY(channel.isRunning());
        QVERIFY(!channel.isReady());
        channel.invoke(QStringLiteral("is_socket_connected"));
        channel.invoke(QStringLiteral("chat:init_chat"),
                       QVariantMap{{QStringLiteral("room"), QStringLiteral("r1")}});
        QVERIFY_TASK(std::move(run));
        QVERIFY(channel.isReady());
        QVERIFY(loggedLine(QStringLiteral("SocketsService: flushing 2 buffered command(s).")));
        QTRY_COMPARE(busOrder, (QStringList{QStringLiteral("status"), QStringLiteral("started")}));
        QCOMPARE(channel.currentRoom(), QStringLiteral("r1"));
        QCOMPARE(nextClientEvent(QStringLiteral("chat:init_chat")).value(QStringLiteral("args")).toArray(),
                 jsonArray("[\"r1\"]"));
    }

    void aFailingBufferedCommandDoesNotCostTheRest()
    {
        SocketsService channel(quickReconnection());
        auto run = channel.run();
        channel.invoke(QStringLiteral("notification:delete"));
        channel.invoke(QStringLiteral("chat:init_chat"),
                       QVariantMap{{QStringLiteral("room"), QStringLiteral("r2")}});
        QVERIFY_TASK(std::move(run));
        QVERIFY(channel.isRunning());
        QCOMPARE(channel.currentRoom(), QStringLiteral("r2"));
        const auto &history = liveChannelLogger().history();
        QVERIFY(std::any_of(history.cbegin(), history.cend(), [](const LogEntry &entry) {
            return entry.level == LogLevel::error &&
                   entry.message.contains(QLatin1String("notification:delete"));
        }));
    }

    void aSecondStartIsRefused()
    {
        SocketsService channel(quickReconnection());
        auto first = channel.run();
        QVERIFY_TASK(channel.run());
        QVERIFY(loggedLine(QStringLiteral("SocketsService: already running, skipping.")));
        QVERIFY_TASK(std::move(first));
        QVERIFY(channel.isReady());
    }

    void stopThenInvokeBuffers()
    {
        SocketsService channel(quickReconnection());
        startConnected(channel);
        channel.invoke(QStringLiteral("stop"));
        QVERIFY(!channel.isRunning());
        QVERIFY(!channel.socket());
        QVERIFY(loggedLine(QStringLiteral("SocketsService: stopped.")));
        channel.invoke(QStringLiteral("user:logout"));
        QVERIFY(loggedLine(QStringLiteral("SocketsService: invoke(user:logout) buffered.")));
    }

    void aStopDuringTheStartEndsItWithoutASocket()
    {
        SocketsService channel(quickReconnection());
        auto run = channel.run();
        QVERIFY(channel.isRunning());
        channel.stop();
        QVERIFY_TASK(std::move(run));
        QVERIFY(!channel.isRunning());
        QVERIFY(!channel.isReady());
        QVERIFY(!channel.socket());
        QVERIFY(!std::any_of(liveChannelLogger().history().cbegin(), liveChannelLogger().history().cend(),
                             [](const LogEntry &entry) {
                                 return entry.message.startsWith(
                                     QLatin1String("SocketsService: connecting to "));
                             }));

        // The next start is a start of its own.
        QVERIFY(!startConnected(channel).isEmpty());
        QVERIFY(channel.isReady());
    }

    void aStopThenAStartDuringTheFirstStartLeavesOneConnection()
    {
        SocketsService channel(quickReconnection());
        auto first = channel.run();
        channel.stop();
        auto second = channel.run();
        QVERIFY_TASK(std::move(first));
        QVERIFY_TASK(std::move(second));
        QVERIFY(channel.socket());
        QTRY_VERIFY_WITH_TIMEOUT(channel.socket()->isConnected(), 10000);
        QCOMPARE(std::count_if(liveChannelLogger().history().cbegin(), liveChannelLogger().history().cend(),
                               [](const LogEntry &entry) {
                                   return entry.message.startsWith(
                                       QLatin1String("SocketsService: connecting to "));
                               }),
                 1);
    }

    void anUnacknowledgedResendIsNotEmittedAgainOnReconnection()
    {
        QVERIFY_TASK(RepositoryManager::instance().clearAllData());
        storeOwnUser();
        storePending(QStringLiteral("p-unacked"));
        QVERIFY(m_peer->withholdAcks(true));
        SocketsService channel(quickReconnection());
        startConnected(channel);
        QTRY_COMPARE_WITH_TIMEOUT(chatMessagesSent(QStringLiteral("p-unacked")), 1, 10000);

        QVERIFY(m_peer->goDown());
        QTRY_VERIFY(!channel.socket()->isConnected());
        QVERIFY(m_peer->comeBack());
        QTRY_COMPARE_WITH_TIMEOUT(resendPasses(), 2, 10000);
        QVERIFY(m_peer->withholdAcks(false));
        QVERIFY(drain(channel));
        QCOMPARE(chatMessagesSent(QStringLiteral("p-unacked")), 1);
        forgetChatMessages(QStringLiteral("p-unacked"));
    }

    void aMessageSentWhileOfflineLeavesOnceAfterReconnection()
    {
        QVERIFY_TASK(RepositoryManager::instance().clearAllData());
        storeOwnUser();
        SocketsService channel(quickReconnection());
        startConnected(channel);
        QTRY_COMPARE_WITH_TIMEOUT(resendPasses(), 1, 10000);
        QVERIFY(m_peer->withholdAcks(true));
        QVERIFY(m_peer->goDown());
        QTRY_VERIFY(!channel.socket()->isConnected());
        channel.invoke(
            QStringLiteral("chat:new_message"),
            mapOf(R"({"id":"c-offline","conversation":"f-1","content":"typed offline","type":0})"));
        QTRY_COMPARE(QTASK_VALUE(RepositoryManager::instance().chatMessage.getAllSentMessages()).size(),
                     qsizetype(1));

        QVERIFY(m_peer->comeBack());
        QTRY_COMPARE_WITH_TIMEOUT(resendPasses(), 2, 10000);
        const QString sid = channel.socket()->id();
        QVERIFY(m_peer->withholdAcks(false));
        QVERIFY(drain(channel));
        QCOMPARE(chatMessagesSent(QStringLiteral("c-offline")), 1);
        forgetChatMessages(QStringLiteral("c-offline"));

        // The service's confirmation turns the pending row into its own.
        m_peer->emitTo(
            sid, QStringLiteral("chat:sended_message"),
            jsonArray(
                R"([{"uid":"c-offline","message":{"id":"s-offline","date":"2030-01-02T03:04:05.000Z"}}])"));
        QTRY_VERIFY(QTASK_VALUE(RepositoryManager::instance().chatMessage.getAllSentMessages()).isEmpty());
    }

    // Back online, the catch-up waits on a silent service: a message written
    // offline does not leave before it, nor before an older one that waits
    // from an earlier run; the resend after the catch-up sends the older one
    // first, then it, each once.
    void aMessageWrittenOfflineLeavesAfterTheCatchUpBehindOlderOnes()
    {
        QVERIFY_TASK(RepositoryManager::instance().clearAllData());
        storeOwnUser();
        QVERIFY_TASK(RepositoryManager::instance().chatMessage.createOrUpdate(ChatMessageCompanion::insert(
            QStringLiteral("s-earlier"), ChatMessageStatus::read, QStringLiteral("earlier"),
            QStringLiteral("f-1"), QStringLiteral("user-1"), Moment::now().addSeconds(-60),
            ChatMessageType::user, {}, {}, false)));
        auto service = std::make_unique<RawHttpServer>();
        service->setSilent(true);
        QVERIFY(service->listen());
        Configuration::instance().loadFromText(
            QStringLiteral("SOCKETS_URL=%1\nAPI_URL=%2").arg(m_peer->url().toString(), service->baseUrl()));
        QVERIFY(m_peer->withholdAcks(false));
        SocketsService channel(quickReconnection());
        startConnected(channel);
        QTRY_COMPARE_WITH_TIMEOUT(resendPasses(), 1, 10000);
        QVERIFY(m_peer->goDown());
        QTRY_VERIFY(!channel.socket()->isConnected());
        QVERIFY_TASK(RepositoryManager::instance().chatMessage.createOrUpdate(ChatMessageCompanion::insert(
            QStringLiteral("c-older"), ChatMessageStatus::sent, QStringLiteral("left from an earlier run"),
            QStringLiteral("f-1"), QStringLiteral("user-1"), Moment::now().addSeconds(-30),
            ChatMessageType::user, {}, {}, true)));
        channel.invoke(
            QStringLiteral("chat:new_message"),
            mapOf(R"({"id":"c-typed-offline","conversation":"f-1","content":"typed offline","type":0})"));
        QTRY_COMPARE(QTASK_VALUE(RepositoryManager::instance().chatMessage.getAllSentMessages()).size(),
                     qsizetype(2));
        // The loss has stamped the time the next connection catches up from.
        QTRY_VERIFY(QTASK_VALUE(SecureStore().read(QStringLiteral("lastSyncDate"))).has_value());

        QVERIFY(m_peer->comeBack());
        QVERIFY(service->waitForRequest());
        QVERIFY(acknowledgementsArrived(channel));
        QCOMPARE(chatMessagesSent(QStringLiteral("c-typed-offline")), 0);
        QCOMPARE(chatMessagesSent(QStringLiteral("c-older")), 0);
        QCOMPARE(resendPasses(), 1);
        service.reset();
        QTRY_COMPARE_WITH_TIMEOUT(resendPasses(), 2, 10000);

        QVERIFY(drain(channel));
        QStringList sent;
        for (const QJsonObject &event : m_peer->seen(QStringLiteral("client_event"))) {
            const QString id =
                event.value(QStringLiteral("args")).toArray().first().toObject().value("id").toString();
            if (event.value(QStringLiteral("name")).toString() == QLatin1String("chat:message") &&
                (id == QLatin1String("c-older") || id == QLatin1String("c-typed-offline")))
                sent << id;
        }
        forgetChatMessages(QStringLiteral("c-older"));
        forgetChatMessages(QStringLiteral("c-typed-offline"));
        QCOMPARE(sent, (QStringList{QStringLiteral("c-older"), QStringLiteral("c-typed-offline")}));

        // The confirmations come last; no later start finds the rows pending.
        for (
            const char *confirmation :
            {R"([{"uid":"c-older","message":{"id":"s-older","date":"2030-01-02T03:04:05.000Z"}}])",
             R"([{"uid":"c-typed-offline","message":{"id":"s-typed-offline","date":"2030-01-02T03:04:05.001Z"}}])"})
            m_peer->emitTo(channel.socket()->id(), QStringLiteral("chat:sended_message"),
                           jsonArray(confirmation));
        QTRY_VERIFY(QTASK_VALUE(RepositoryManager::instance().chatMessage.getAllSentMessages()).isEmpty());
    }

    void mentionsNeedTheExactNameAfterAnAtSign_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("mentioned");

        QTest::newRow("at the start") << "@ana see you"
                                      << "ana" << true;
        QTest::newRow("the whole content") << "@ana"
                                           << "ana" << true;
        QTest::newRow("after a space") << "see you @ana"
                                       << "ana" << true;
        QTest::newRow("after a line break") << "see you\n@ana\nbye"
                                            << "ana" << true;
        QTest::newRow("after a tab, before a tab") << "x\t@ana\ty"
                                                   << "ana" << true;
        QTest::newRow("comma after the name") << "@ana, see you"
                                              << "ana" << false;
        QTest::newRow("other letter case") << "@Ana see you"
                                           << "ana" << false;
        QTest::newRow("right after a letter") << "mail@ana see you"
                                              << "ana" << false;
        QTest::newRow("a longer name") << "@anabel see you"
                                       << "ana" << false;
        QTest::newRow("no at sign") << "ana see you"
                                    << "ana" << false;
        QTest::newRow("pattern characters are plain") << "@a.b hi"
                                                      << "a.b" << true;
        QTest::newRow("a dot is no wildcard") << "@axb hi"
                                              << "a.b" << false;
        QTest::newRow("no user name, lone at sign") << "@ hi"
                                                    << "" << false;
        QTest::newRow("no user name, at sign at the end") << "mail me @"
                                                          << "" << false;
    }

    void mentionsNeedTheExactNameAfterAnAtSign()
    {
        QFETCH(QString, content);
        QFETCH(QString, username);
        QFETCH(bool, mentioned);
        QCOMPARE(SocketsService::mentions(content, username), mentioned);
    }

    void aMissingAddressFailsTheStart()
    {
        Configuration::instance().loadFromText(QStringLiteral("API_URL=http://127.0.0.1:1\n"));
        SocketsService channel(quickReconnection());
        QVERIFY_TASK(channel.run());
        QVERIFY(!channel.isRunning());
        QVERIFY(!channel.socket());
        const auto &history = liveChannelLogger().history();
        QVERIFY(std::any_of(history.cbegin(), history.cend(), [](const LogEntry &entry) {
            return entry.level == LogLevel::error &&
                   entry.message.startsWith(QLatin1String("SocketsService: failed to start: "));
        }));
    }

    void unknownCommandOnlyWarns()
    {
        SocketsService channel(quickReconnection());
        startConnected(channel);
        channel.invoke(QStringLiteral("no:such_command"));
        QVERIFY(loggedLine(QStringLiteral("SocketsService: no handler for command \"no:such_command\".")));
    }

    void commandsReachTheServiceAsTheProtocolSays_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonArray>("arguments");

        QTest::newRow("update recipient status")
            << "chat:update_recipient_status" << mapOf(R"({"id":"m1","status":2})")
            << "chat:update_recipient_status" << jsonArray(R"([{"id":"m1","status":2}])");
        QTest::newRow("availability") << "user:update_availability" << mapOf(R"({"availability":1})")
                                      << "user:update_availability" << jsonArray("[1]");
        QTest::newRow("logout") << "user:logout" << QVariantMap() << "user:logout" << QJsonArray();
        QTest::newRow("request connection") << "user:request_connection" << mapOf(R"({"user":"u2"})")
                                            << "user:request_connection" << jsonArray(R"(["u2"])");
        QTest::newRow("accept request") << "user:accept_request" << mapOf(R"({"user":"u2"})")
                                        << "user:accept_request" << jsonArray(R"(["u2"])");
        QTest::newRow("reject connection") << "user:reject_connection" << mapOf(R"({"user":"u2"})")
                                           << "user:reject_connection" << jsonArray(R"(["u2"])");
        QTest::newRow("cancel connection") << "user:cancel_connection" << mapOf(R"({"user":"u2"})")
                                           << "user:cancel_connection" << jsonArray(R"(["u2"])");
        QTest::newRow("join match") << "match:join_to_match" << mapOf(R"({"match":"m9"})")
                                    << "match:join_to_match" << jsonArray(R"(["m9"])");
        QTest::newRow("leave match") << "match:leave_match" << mapOf(R"({"match":"m9"})")
                                     << "match:leave_match" << jsonArray(R"(["m9"])");
        QTest::newRow("init chat without room")
            << "chat:init_chat" << QVariantMap() << "chat:init_chat" << jsonArray(R"([""])");
        QTest::newRow("relayed call") << "make_call" << mapOf(R"({"to":"u2","offer":"sdp"})") << "make_call"
                                      << jsonArray(R"([{"offer":"sdp","to":"u2"}])");
        QTest::newRow("relayed without data")
            << "leave_call_room" << QVariantMap() << "leave_call_room" << QJsonArray();
    }

    void commandsReachTheServiceAsTheProtocolSays()
    {
        QFETCH(QString, command);
        QFETCH(QVariantMap, data);
        QFETCH(QString, event);
        QFETCH(QJsonArray, arguments);
        SocketsService channel(quickReconnection());
        startConnected(channel);
        channel.invoke(command, data.isEmpty() ? QVariant() : QVariant(data));
        const QJsonObject received = nextClientEvent(event);
        QVERIFY2(!received.isEmpty(), qPrintable(event));
        QCOMPARE(received.value(QStringLiteral("args")).toArray(), arguments);
        QCOMPARE(received.value(QStringLiteral("ack")).toBool(), false);
    }

    void roomCommandsChangeOnlyTheChannel()
    {
        SocketsService channel(quickReconnection());
        startConnected(channel);
        channel.invoke(QStringLiteral("chat:join_room"),
                       QVariantMap{{QStringLiteral("room"), QStringLiteral("f1")}});
        QCOMPARE(channel.currentRoom(), QStringLiteral("f1"));
        channel.invoke(QStringLiteral("chat:leave_room"));
        QCOMPARE(channel.currentRoom(), QString());
        channel.invoke(QStringLiteral("user:update_username"),
                       QVariantMap{{QStringLiteral("username"), QStringLiteral("ana")}});
        QCOMPARE(channel.username(), QStringLiteral("ana"));
        QTRY_COMPARE(QTASK_VALUE(SecureStore().read(QStringLiteral("username"))),
                     std::optional<QString>(QStringLiteral("ana")));
    }

    // A page that ends after the page beneath showed again (and opened its own
    // room) must not empty that room: only a leave of the current room, or one
    // that names none, does.
    void aLeaveEndsOnlyTheRoomItNames_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("current");
        QTest::newRow("leave naming no room") << "chat:leave_room" << QVariantMap() << QString();
        QTest::newRow("leave of the open room")
            << "chat:leave_room" << mapOf(R"({"room":"f1"})") << QString();
        QTest::newRow("leave of another room") << "chat:leave_room" << mapOf(R"({"room":"m2"})") << "f1";
        QTest::newRow("disconnect naming no room") << "chat:disconnect_chat" << QVariantMap() << QString();
        QTest::newRow("disconnect of the open room")
            << "chat:disconnect_chat" << mapOf(R"({"room":"f1"})") << QString();
        QTest::newRow("disconnect of another room")
            << "chat:disconnect_chat" << mapOf(R"({"room":"m2"})") << "f1";
    }

    void aLeaveEndsOnlyTheRoomItNames()
    {
        QFETCH(QString, command);
        QFETCH(QVariantMap, data);
        QFETCH(QString, current);
        SocketsService channel(quickReconnection());
        startConnected(channel);
        channel.invoke(QStringLiteral("chat:join_room"), mapOf(R"({"room":"f1"})"));
        channel.invoke(command, data.isEmpty() ? QVariant() : QVariant(data));
        QCOMPARE(channel.currentRoom(), current);
        if (command != QLatin1String("chat:disconnect_chat"))
            return;
        // The service hears of the disconnect all the same, with no argument.
        const QJsonObject received = nextClientEvent(command);
        QVERIFY(!received.isEmpty());
        QCOMPARE(received.value(QStringLiteral("args")).toArray(), QJsonArray());
    }

    void aNewChatMessageIsStoredPendingAndSentOnce()
    {
        RepositoryManager &registry = RepositoryManager::instance();
        QVERIFY_TASK(registry.clearAllData());
        QVERIFY_TASK(registry.user.createOrUpdateUser(
            UserCompanion::insert(QStringLiteral("user-1"), QStringLiteral("Ana"), QStringLiteral("ana"),
                                  QString(), QString(), SubscriptionStatus::free, Moment::now())));
        SocketsService channel(quickReconnection());
        startConnected(channel);
        // The resend of the connection has run; it reads the rows pending by then.
        QTRY_COMPARE_WITH_TIMEOUT(resendPasses(), 1, 10000);
        const QVariantMap message = mapOf(R"({"id":"c-1","conversation":"f-1","content":"hi","type":0})");
        channel.invoke(QStringLiteral("chat:new_message"), message);
        channel.invoke(QStringLiteral("chat:new_message"), message);

        const QJsonObject sent = nextClientEvent(QStringLiteral("chat:message"));
        QCOMPARE(sent.value(QStringLiteral("args")).toArray(),
                 jsonArray(R"([{"content":"hi","conversation":"f-1","id":"c-1","type":0}])"));
        QVERIFY(sent.value(QStringLiteral("ack")).toBool());
        const QList<ChatMessageData> pending = QTASK_VALUE(registry.chatMessage.getAllSentMessages());
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().id, QStringLiteral("c-1"));
        QCOMPARE(pending.first().creator, QStringLiteral("user-1"));
        QVERIFY(pending.first().pending);
        QVERIFY(drain(channel));
        QCOMPARE(chatMessagesSent(QStringLiteral("c-1")), 1);

        // Acknowledged, so the same id may be sent again (a resend after a reconnection).
        QVERIFY(acknowledgementsArrived(channel));
        channel.invoke(QStringLiteral("chat:new_message"), message);
        QVERIFY(!nextClientEvent(QStringLiteral("chat:message")).isEmpty());
    }

    // The repeat arrives while the first emit waits for its acknowledgement, and
    // its store (held by a stale creator row whose refresh never answers) ends
    // only after that acknowledgement.
    void aRepeatWhoseStoreEndsAfterTheFirstAcknowledgementIsNotSentAgain()
    {
        RepositoryManager &registry = RepositoryManager::instance();
        QVERIFY_TASK(registry.clearAllData());
        storeOwnUser();
        auto users = std::make_unique<RawHttpServer>();
        users->setSilent(true);
        QVERIFY(users->listen());
        Configuration::instance().loadFromText(
            QStringLiteral("SOCKETS_URL=%1\nAPI_URL=%2").arg(m_peer->url().toString(), users->baseUrl()));
        SocketsService channel(quickReconnection());
        startConnected(channel);
        QTRY_COMPARE_WITH_TIMEOUT(resendPasses(), 1, 10000);
        QVERIFY(m_peer->withholdAcks(true));
        const QVariantMap message =
            mapOf(R"({"id":"c-late","conversation":"f-1","content":"once","type":0})");
        channel.invoke(QStringLiteral("chat:new_message"), message);
        QVERIFY(!nextClientEvent(QStringLiteral("chat:message")).isEmpty());

        QVERIFY_TASK(registry.user.createOrUpdateUser(UserCompanion::insert(
            QStringLiteral("user-1"), QStringLiteral("Ana"), QStringLiteral("ana"), QString(), QString(),
            SubscriptionStatus::free,
            Moment::fromMillisecondsSinceEpoch(QDateTime::currentMSecsSinceEpoch() - 7200000))));
        channel.invoke(QStringLiteral("chat:new_message"), message);
        QVERIFY(users->waitForRequest());
        QVERIFY(m_peer->releaseAcks());
        QVERIFY(acknowledgementsArrived(channel));
        QSignalSpy stored(registry.database().connection(), &DatabaseConnection::tablesUpdated);
        users.reset();
        // The refresh is refused, and the repeat is stored under the old row.
        QTRY_VERIFY_WITH_TIMEOUT(!stored.isEmpty(), 10000);

        QVERIFY(drain(channel));
        const int sent = chatMessagesSent(QStringLiteral("c-late"));
        forgetChatMessages(QStringLiteral("c-late"));
        QCOMPARE(sent, 1);
    }

    void aMessageThatCannotBeStoredStillGoesOut()
    {
        QVERIFY_TASK(SecureStore().remove(QStringLiteral("userId")));
        SocketsService channel(quickReconnection());
        startConnected(channel);
        channel.invoke(QStringLiteral("chat:new_message"),
                       mapOf(R"({"id":"c-2","conversation":"f-1","content":"still here","type":0})"));
        QVERIFY(!nextClientEvent(QStringLiteral("chat:message")).isEmpty());
        QVERIFY_TASK(SecureStore().write(QStringLiteral("userId"), QStringLiteral("user-1")));
    }

    void deletingANotificationWaitsForTheAcknowledgement()
    {
        RepositoryManager &registry = RepositoryManager::instance();
        QVERIFY_TASK(registry.clearAllData());
        QVERIFY_TASK(registry.notification.insertNotification(NotificationCompanion::insert(
            QStringLiteral("n-1"), NotificationType::matchInvitation, QStringLiteral("Invited"),
            QStringLiteral("/match/m"), false, Moment::now())));
        SocketsService channel(quickReconnection());
        startConnected(channel);
        channel.invoke(QStringLiteral("user:read_all_notifications"));
        QVERIFY(!nextClientEvent(QStringLiteral("user:read_all_notifications")).isEmpty());

        channel.invoke(QStringLiteral("notification:delete"),
                       QVariantMap{{QStringLiteral("id"), QStringLiteral("n-1")}});
        const QJsonObject sent = nextClientEvent(QStringLiteral("notification:delete"));
        QCOMPARE(sent.value(QStringLiteral("args")).toArray(), jsonArray(R"(["n-1"])"));
        QVERIFY(sent.value(QStringLiteral("ack")).toBool());
        QTRY_COMPARE(QTASK_VALUE(registry.notification.unreadNotificationsCount()), qint64(0));

        channel.invoke(QStringLiteral("user:read_all_notifications"));
        channel.invoke(QStringLiteral("user:logout"));
        QVERIFY(!nextClientEvent(QStringLiteral("user:logout")).isEmpty());
        const auto all = m_peer->seen(QStringLiteral("client_event"));
        QCOMPARE(std::count_if(all.cbegin(), all.cend(),
                               [](const QJsonObject &event) {
                                   return event.value(QStringLiteral("name")).toString() ==
                                          QLatin1String("user:read_all_notifications");
                               }),
                 1);
    }

    void aDeletionWithoutAnAnswerFails_data()
    {
        QTest::addColumn<bool>("connectionDrops");
        QTest::newRow("the answer is late") << false;
        QTest::newRow("the connection drops after it left") << true;
    }

    // The service keeps the acknowledgement: past the limit, or at once when
    // the connection it left on drops, the deletion fails with "NETWORK_ERROR"
    // and the cached row stays, also when the late answer comes after all.
    void aDeletionWithoutAnAnswerFails()
    {
        QFETCH(bool, connectionDrops);
        RepositoryManager &registry = RepositoryManager::instance();
        QVERIFY_TASK(registry.clearAllData());
        QVERIFY_TASK(registry.notification.insertNotification(NotificationCompanion::insert(
            QStringLiteral("n-2"), NotificationType::matchInvitation, QStringLiteral("Invited"),
            QStringLiteral("/match/m"), false, Moment::now())));
        SocketsService::Dependencies dependencies = quickReconnection();
        dependencies.acknowledgementLimit = connectionDrops ? std::chrono::milliseconds(10min) : 200ms;
        SocketsService channel(dependencies);
        startConnected(channel);
        QSignalSpy refused(&channel, &SocketsService::notificationDeletionRefused);
        QVERIFY(m_peer->withholdAcks(true));
        channel.invoke(QStringLiteral("notification:delete"),
                       QVariantMap{{QStringLiteral("id"), QStringLiteral("n-2")}});
        QVERIFY(!nextClientEvent(QStringLiteral("notification:delete")).isEmpty());
        if (connectionDrops)
            QVERIFY(m_peer->goDown());
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, 10000);
        QCOMPARE(refused.first(), (QList<QVariant>{QStringLiteral("n-2"), QStringLiteral("NETWORK_ERROR")}));

        if (connectionDrops) {
            QVERIFY(m_peer->comeBack());
            QTRY_VERIFY_WITH_TIMEOUT(channel.socket()->isConnected(), 10000);
        }
        QVERIFY(m_peer->releaseAcks());
        QVERIFY(acknowledgementsArrived(channel));
        QCOMPARE(refused.size(), 1);
        QCOMPARE(QTASK_VALUE(registry.notification.unreadNotificationsCount()), qint64(1));
    }

    void notificationCommandsWithoutTheirKeyFail()
    {
        SocketsService channel(quickReconnection());
        startConnected(channel);
        QVERIFY_THROWS_EXCEPTION(ArgumentError, channel.invoke(QStringLiteral("notification:delete")));
        QVERIFY_THROWS_EXCEPTION(ArgumentError,
                                 channel.invoke(QStringLiteral("notification:delete_chat_notifications")));
    }

    void socketStatusWhileTheServerIsDown()
    {
        SocketsService channel(quickReconnection());
        startConnected(channel);
        QVERIFY(m_peer->goDown());
        QTRY_VERIFY(!channel.socket()->isConnected());
        auto status = channel.on(QStringLiteral("socket_status"));
        QSignalSpy received(status.get(), &LiveEventSubscription::received);
        channel.invoke(QStringLiteral("is_socket_connected"));
        QVERIFY(received.wait(5000));
        QCOMPARE(received.first().first().toMap().value(QStringLiteral("connected")).toBool(), false);
        QVERIFY(m_peer->comeBack());
        QTRY_VERIFY_WITH_TIMEOUT(channel.socket()->isConnected(), 10000);
    }
};

QTEST_GUILESS_MAIN(TestSocketsService)
#include "tst_sockets_service.moc"
