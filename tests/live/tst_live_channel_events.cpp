#include "api/live_channel_logger.h"
#include "cache/records/match_converter.h"
#include "cache/repository_manager.h"
#include "cache/sql/database_connection.h"
#include "cache/sql/select_query.h"
#include "cache/sql/storage_rules.h"
#include "core/configuration.h"
#include "core/debug_output.h"
#include "core/secure_store.h"
#include "core/uncaught_error.h"
#include "live/local_notifications_service.h"
#include "live/socket_io_client.h"
#include "live/sockets_service.h"
#include "models/match.h"
#include "peers/chat_peer_process.h"
#include "peers/notification_server.h"
#include "peers/stand_in_data.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "recording_shell.h"
#include "state/service_session.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

using namespace std::chrono_literals;

namespace {

// The offset moves the time, so isoNow(-3600) is an hour ago. The result is in UTC.
QString isoNow(qint64 offsetSeconds = 0)
{
    return Moment::now().toUtc().addSeconds(offsetSeconds).toIsoString();
}

// The type is the kind of conversation: the tests use 0 for a direct message, 1 for a group and 2
// for a match. The status is 0 here, which the cache probes show as the first part of
// "0/confirmed".
QJsonObject chatMessage(const QString &id, const QString &conversation, const QString &creator,
                        const QString &content, int type)
{
    return {{"id", id},
            {"status", 0},
            {"content", content},
            {"type", type},
            {"conversation", conversation},
            {"creator", creator},
            {"date", isoNow()},
            {"updatedAt", QJsonValue::Null}};
}

QJsonObject connectionRequest(const QString &sender, const QString &receiver)
{
    return {{"_id", "r-1"}, {"sender", sender},      {"receiver", receiver},
            {"status", 0},  {"createdAt", isoNow()}, {"updatedAt", isoNow()}};
}

// The bus hands out QVariant values, so the expected data is the sent JSON turned into a map.
QVariant mapOf(const QJsonObject &object)
{
    return object.toVariantMap();
}

// The service logs the query as it came in the URL. Full decoding gives back characters such as a
// percent-encoded colon, so a date compares equal to the text that was stored.
QString queryValue(const QJsonObject &request, const QString &key)
{
    return QUrlQuery(request.value("query").toString()).queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

// The live channel's server events against the stand-in service: its live
// channel sends the events through the test route, its REST routes answer the
// catch-up and the user fetches; the cache is a real file, the keyring the
// session's own, and desktop notifications go to a real notification server.
class TestLiveChannelEvents : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order. The channel holds plain pointers to m_notifications
    // and m_shell and callbacks that read this object, so it is declared after them and goes
    // first.
    ServiceSession m_session;
    std::unique_ptr<NotificationServer> m_desktop;
    std::unique_ptr<LocalNotificationsService> m_notifications;
    QTemporaryDir m_dir;
    RecordingShell m_shell;
    // Both optionals are read through callbacks when the channel asks, not copied when it is made.
    // Unset means that no profile or no match is known, which is not the same as an empty string.
    std::optional<QString> m_profileUsername;
    std::optional<QString> m_selectedMatch;
    // Filled by the global handlers of initTestCase(). The tests read m_uncaught as the list of
    // errors that no listener dealt with, and m_debugLines to see steps that leave no other trace,
    // such as the closing of a room's notifications.
    QStringList m_uncaught;
    QStringList m_debugLines;
    QList<std::pair<QString, QVariant>> m_published;
    QStringList m_markers;
    std::unique_ptr<SocketsService> m_channel;
    QString m_ana, m_bruno, m_carla, m_diego, m_anaBruno, m_anaCarla, m_match;
    QJsonObject m_matchJson;

    // One instance for the whole process, so rows outlive a test; seedCache() clears them.
    RepositoryManager &registry() { return RepositoryManager::instance(); }
    DevserverProcess &server() { return m_session.server(); }
    // Asked for at each use, because a socket.io connection gets a new id when it is made again.
    // It needs a channel that has been started.
    QString sid() const { return m_channel->socket()->id(); }

    SocketsService::Dependencies dependencies()
    {
        SocketsService::Dependencies dependencies;
        dependencies.notifications = m_notifications.get();
        dependencies.shell = &m_shell;
        dependencies.profileUsername = [this] { return m_profileUsername; };
        dependencies.selectedMatchId = [this] { return m_selectedMatch; };
        // Short delays let a lost connection come back within 50 to 200 ms, which keeps the
        // reconnection tests quick.
        dependencies.connectionTemplate.reconnectionDelay = 50ms;
        dependencies.connectionTemplate.reconnectionDelayMax = 200ms;
        return dependencies;
    }

    bool startChannel()
    {
        m_channel = std::make_unique<SocketsService>(dependencies());
        // Connected before run(), so that events published during the connection, such as
        // connected_socket, are recorded as well.
        connect(&m_channel->bus(), &LiveEventBus::published, this,
                [this](const QString &event, const QVariant &data) {
                    m_published.append({event, data});
                });
        QTASK_VALUE(m_channel->run());
        // False when run() left no socket or the connection did not come up in time. The marker
        // listener below can be attached only after this, since it needs the socket.
        if (!m_channel->socket() || !waitUntil([this] { return m_channel->socket()->isConnected(); }))
            return false;
        connect(m_channel->socket(), &SocketIoClient::eventReceived, this,
                [this](const QString &event, const QJsonArray &arguments) {
                    if (event == QLatin1String("test:marker"))
                        m_markers << arguments.first().toString();
                });
        return true;
    }

    // Addresses the current socket by its id, so the channel has to be connected.
    void serverEmits(const QString &event, const QJsonArray &arguments)
    {
        server().call("POST", QStringLiteral("/__test/live/emit"),
                      QJsonObject{{"event", event}, {"args", arguments}, {"socket", sid()}});
    }

    // Sends a marker after everything sent before and waits for it: the
    // listeners have then started on every earlier event, and the bus items
    // they published have been delivered.
    bool drain()
    {
        // A new marker each time: one from an earlier drain cannot end this wait. The socket
        // delivers events in order, so the marker's arrival means that everything sent before has
        // arrived too.
        const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
        serverEmits(QStringLiteral("test:marker"), {marker});
        const bool arrived = waitUntil([&] { return m_markers.contains(marker); });
        // Arrival is not enough for items still queued for delivery on the bus; one more turn of
        // the event loop hands them to m_published.
        QCoreApplication::processEvents();
        return arrived;
    }

    QJsonArray liveLog() { return server().call("GET", QStringLiteral("/__test/live/log")).toArray(); }

    // The live-log entries of chat messages the client sent with that id.
    QList<QJsonObject> sentMessages(const QString &id)
    {
        // All matches are returned, not just the first, so a test can show that a message went out
        // exactly once.
        QList<QJsonObject> sent;
        for (const QJsonValue &entry : liveLog()) {
            const QJsonObject object = entry.toObject();
            if (object.value("kind").toString() == QLatin1String("event") &&
                object.value("name").toString() == QLatin1String("chat:message") &&
                object.value("args").toArray().first().toObject().value("id").toString() == id)
                sent << object;
        }
        return sent;
    }

    QList<QJsonObject> requestsTo(const QString &path)
    {
        QList<QJsonObject> found;
        // Compares the path alone; the query is a field of its own and is read with queryValue().
        for (const QJsonValue &entry : server().requests())
            if (entry.toObject().value("path").toString() == path)
                found << entry.toObject();
        return found;
    }

    // Matches by content as well as by id. A search by content finds a message whose id has
    // changed, and also finds it twice if the cache holds a second copy.
    QList<ChatMessageData> messagesWhere(const QString &column, const QString &value)
    {
        const ChatMessageTable &messages = registry().database().chatMessage();
        SelectQuery query(messages);
        query.where(messages.column(column).equals(value));
        return messages.mapRows(QTASK_VALUE(registry().database().select(query)));
    }

    std::optional<MatchData> cachedMatch()
    {
        const MatchTable &matches = registry().database().match();
        SelectQuery query(matches);
        query.where(matches.column(QStringLiteral("id")).equals(m_match));
        const QList<MatchData> rows = matches.mapRows(QTASK_VALUE(registry().database().select(query)));
        // Empty when the row is gone, which is how the tests see that a match was removed.
        return rows.isEmpty() ? std::nullopt : std::optional(rows.first());
    }

    bool notificationCached(const QString &id)
    {
        const NotificationTable &notifications = registry().database().notification();
        SelectQuery query(notifications);
        query.where(notifications.column(QStringLiteral("id")).equals(id));
        return !QTASK_VALUE(registry().database().select(query)).rows().isEmpty();
    }

    // What the cache or the desktop shows now, named by a probe of the table below.
    QString probe(const QString &name)
    {
        // The id follows the prefix: "message:" has 8 characters, so "message:srv-a" looks for
        // srv-a. A found row reads as status and state, for example "0/confirmed".
        if (name.startsWith(QLatin1String("message:"))) {
            const QList<ChatMessageData> rows = messagesWhere(QStringLiteral("id"), name.mid(8));
            if (rows.isEmpty())
                return QStringLiteral("absent");
            return QStringLiteral("%1/%2")
                .arg(int(rows.first().status))
                .arg(rows.first().pending ? "pending" : "confirmed");
        }
        // "notification:" has 13 characters, hence the 13 skipped here.
        if (name.startsWith(QLatin1String("notification:")))
            return notificationCached(name.mid(13)) ? QStringLiteral("present") : QStringLiteral("absent");
        if (name == QLatin1String("unread"))
            return QString::number(QTASK_VALUE(registry().notification.unreadNotificationsCount()));
        if (name == QLatin1String("desktop")) {
            // Joins the titles of all notifications sent since init(), so the caller looks for its
            // title inside the text and does not compare the whole.
            QStringList titles;
            for (const NotificationServer::Call &call : m_desktop->callsOf(QStringLiteral("Notify")))
                titles << call.arguments.value(3).toString();
            return titles.join(QLatin1Char('|'));
        }
        const std::optional<MatchData> match = cachedMatch();
        // Answered before the check for a missing match, because absence is a valid answer for
        // this probe and not for the ones below.
        if (name == QLatin1String("match-exists"))
            return match ? QStringLiteral("yes") : QStringLiteral("no");
        if (!match)
            return QStringLiteral("no match");
        if (name == QLatin1String("match-title"))
            return match->title;
        if (name == QLatin1String("match-status"))
            return QString::number(int(match->status));
        if (name == QLatin1String("match-joined"))
            return match->joined.join(QLatin1Char(','));
        // No row expects this text, so a misspelt probe name fails with the name in the message.
        return QStringLiteral("unknown probe ") + name;
    }

    // Argument 4 of Notify is the body. The tests give their messages distinct contents, so a body
    // names one message.
    bool desktopShowedBody(const QString &body)
    {
        const auto calls = m_desktop->callsOf(QStringLiteral("Notify"));
        return std::any_of(calls.cbegin(), calls.cend(), [&](const NotificationServer::Call &call) {
            return call.arguments.value(4).toString() == body;
        });
    }

    QList<QVariant> publishedData(const QString &event) const
    {
        QList<QVariant> data;
        for (const auto &[name, value] : m_published)
            if (name == event)
                data << value;
        return data;
    }

    bool loggedError(const QString &prefix) const
    {
        // Looks at entries of level error and compares their beginning only, since the rest is the
        // text of the failure.
        const auto &history = liveChannelLogger().history();
        return std::any_of(history.cbegin(), history.cend(), [&](const LogEntry &entry) {
            return entry.level == LogLevel::error && entry.message.startsWith(prefix);
        });
    }

    // A row as the client writes it before the service has answered: Ana is the author, the
    // conversation is the one with Bruno, and the last argument marks it as pending. The id is the
    // client's own and is replaced by the service's once the message is confirmed.
    void storePending(const QString &id, const QString &content)
    {
        QVERIFY_TASK(registry().chatMessage.createOrUpdate(
            ChatMessageCompanion::insert(id, ChatMessageStatus::sent, content, m_anaBruno, m_ana,
                                         Moment::now(), ChatMessageType::user, {}, {}, true)));
    }

    void seedCache()
    {
        // The cache still holds the rows of the test before, so it is emptied first.
        QVERIFY_TASK(registry().clearAllData());
        // Without pictures: the notification server is slow with large image hints.
        for (const auto &[id, name] :
             {std::pair{m_ana, QStringLiteral("ana")}, std::pair{m_bruno, QStringLiteral("bruno")},
              std::pair{m_carla, QStringLiteral("carla")}, std::pair{m_diego, QStringLiteral("diego")}}) {
            QVERIFY_TASK(registry().user.createOrUpdateUser(UserCompanion::insert(
                id, name.toUpper(), name, QString(), QString(), SubscriptionStatus::free, Moment::now())));
        }
        const Match match = Match::fromJson(m_matchJson);
        QVERIFY_TASK(registry().games.createOrUpdateGame(
            GameCompanion::insert(match.game, QStringLiteral("GTA"), QStringLiteral("gta"), 1, {}, {},
                                  QString(), std::optional<QString>(), Moment::now())));
        QVERIFY_TASK(registry().match.createOrUpdateMatch(matchToCompanion(match)));
        // Dated an hour back, so it sorts below everything the tests add. It is Bruno's and
        // confirmed, which suits it for the status updates, and it must not be sent again.
        QVERIFY_TASK(registry().chatMessage.createOrUpdate(ChatMessageCompanion::insert(
            QStringLiteral("s-0"), ChatMessageStatus::sent, QStringLiteral("older"), m_anaBruno, m_bruno,
            Moment::now().addSeconds(-3600), ChatMessageType::user, {}, {}, false)));
        // Waits to be sent from the start: each test that connects a channel sends c-1. Tests
        // about resending count on this, the others have to allow for it.
        storePending(QStringLiteral("c-1"), QStringLiteral("written offline"));
        // This request carries Diego's id, by which accepting or rejecting his request is expected
        // to find and remove it. With n-x below there are two unread notifications.
        QVERIFY_TASK(registry().notification.insertNotification(NotificationCompanion::insert(
            QStringLiteral("n-req"), NotificationType::request, QStringLiteral("Diego wants to connect"),
            m_diego, false, Moment::now(), std::optional<QString>(), std::optional<QString>(m_diego))));
        QVERIFY_TASK(registry().notification.insertNotification(NotificationCompanion::insert(
            QStringLiteral("n-x"), NotificationType::system, QStringLiteral("Welcome"),
            QStringLiteral("/home-user"), false, Moment::now())));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        // Both handlers are global and capture this object, so they are removed again in
        // cleanupTestCase() before it goes.
        DebugOutput::setSink([this](const QString &line) { m_debugLines << line; });
        setUncaughtErrorHandler([this](std::exception_ptr error) { m_uncaught << describeError(error); });
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        Configuration::instance().loadFromText(
            QStringLiteral("API_URL=%1\nSOCKETS_URL=%1\n").arg(server().baseUrl()));
        m_session.signIn(QStringLiteral("ana"));
        const QJsonObject data = server().data();
        m_ana = StandInData::userId(data, QStringLiteral("ana"));
        m_bruno = StandInData::userId(data, QStringLiteral("bruno"));
        m_carla = StandInData::userId(data, QStringLiteral("carla"));
        m_diego = StandInData::userId(data, QStringLiteral("diego"));
        m_anaBruno = StandInData::friendshipId(data, m_ana, m_bruno);
        m_anaCarla = StandInData::friendshipId(data, m_ana, m_carla);
        m_match = data.value("matches").toArray().first().toObject().value("_id").toString();
        // Fetched through the REST route, so the tests start from a match in the form the client
        // gets it. Tests that need a changed match alter a copy.
        m_matchJson =
            server().call("GET", QStringLiteral("/match/info/") + m_match, {}, m_session.token()).toObject();
        QVERIFY(!m_matchJson.isEmpty());

        m_desktop = std::make_unique<NotificationServer>();
        QVERIFY(m_desktop->start());
        // The record of shown notifications goes to the temporary folder, not to the user's own.
        m_notifications =
            std::make_unique<LocalNotificationsService>(QDBusConnection::sessionBus(), SecureStore(), nullptr,
                                                        m_dir.filePath(QStringLiteral("shown.json")));
        QVERIFY_TASK(m_notifications->initialize());
    }

    void cleanupTestCase()
    {
        // The channel goes before the handlers are removed, so whatever it still reports while it
        // ends has somewhere to go.
        m_channel.reset();
        setUncaughtErrorHandler({});
        DebugOutput::setSink({});
    }

    void init()
    {
        seedCache();
        // The keyring outlives a test. A left-over date would start a catch-up at the next
        // connection, and a left-over user name would change which mentions notify.
        QVERIFY_TASK(SecureStore().remove(QStringLiteral("lastSyncDate")));
        QVERIFY_TASK(SecureStore().remove(QStringLiteral("username")));
        // The logs of the service, the channel and the desktop are emptied, so each test can count
        // from zero.
        server().clearRequests();
        server().clearFaults();
        server().call("DELETE", QStringLiteral("/__test/live/log"));
        liveChannelLogger().clearHistory();
        m_desktop->clearCalls();
        m_shell.calls.clear();
        // In view is the usual state. Only the test about a hidden window sets it to false.
        m_shell.inView = true;
        m_profileUsername.reset();
        m_selectedMatch.reset();
        m_uncaught.clear();
        m_debugLines.clear();
        m_published.clear();
        m_markers.clear();
    }

    void cleanup()
    {
        // The debug output is printed for failed tests only. It has to happen here, since init()
        // clears the lines before the next test.
        if (QTest::currentTestFailed()) {
            for (const QString &line : std::as_const(m_debugLines))
                qWarning("debug output: %s", qPrintable(line));
        }
        // Null when the test ended before startChannel() or starts no channel. Stopping comes
        // before the reset, so the channel closes its connection while it is still whole.
        if (m_channel)
            m_channel->stop();
        m_channel.reset();
    }

    void everyServerEventDoesWhatTheProtocolSays_data()
    {
        // An empty busEvent skips the bus check, and an empty probe skips the check of the cache
        // or desktop. A null busData next to a named event is different: the event has to be
        // published, with no data.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonArray>("arguments");
        QTest::addColumn<QString>("busEvent");
        QTest::addColumn<QVariant>("busData");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");

        // The one event in this table whose name changes on the bus: chat:message is published as
        // "message".
        const QJsonObject direct = chatMessage("srv-a", m_anaBruno, m_bruno, "hello ana", 0);
        QTest::newRow("chat:message")
            << "chat:message" << QJsonArray{direct} << "message" << mapOf(direct) << "message:srv-a"
            << "0/confirmed";
        // The uid is the id under which the client stored the message, and the inner id is the
        // service's. The pending row c-late has to become srv-c1 and count as confirmed.
        QTest::newRow("chat:sended_message")
            << "chat:sended_message"
            << QJsonArray{QJsonObject{{"uid", "c-late"},
                                      {"message", QJsonObject{{"id", "srv-c1"}, {"date", isoNow()}}}}}
            << "" << QVariant() << "message:srv-c1"
            << "0/confirmed";
        // Moves the seeded s-0 from status 0 to 2.
        QTest::newRow("chat:message_recipient_update")
            << "chat:message_recipient_update" << QJsonArray{QJsonObject{{"id", "s-0"}, {"status", 2}}} << ""
            << QVariant() << "message:s-0"
            << "2/confirmed";
        // The event carries a bare number; the bus gets it in a map under "availability".
        QTest::newRow("user:update_availability")
            << "user:update_availability" << QJsonArray{2} << "user:update_availability"
            << QVariant(QVariantMap{{"availability", 2}}) << ""
            << "";
        // A full copy with one field changed, so a match title read from the cache can come only
        // from this event.
        QJsonObject renamed = m_matchJson;
        renamed["title"] = "Renamed night";
        QTest::newRow("match:updated")
            << "match:updated" << QJsonArray{renamed} << "" << QVariant() << "match-title"
            << "Renamed night";
        // The bus wraps the event's data in a map under "resp".
        const QJsonObject left{{"user", m_diego}};
        QTest::newRow("match:player_left_match")
            << "match:player_left_match" << QJsonArray{left} << "match:player_left_match"
            << QVariant(QVariantMap{{"resp", mapOf(left)}}) << ""
            << "";
        // The new player is added at the end of the players already joined, so the order of the
        // list matters.
        QTest::newRow("match:new_player_to_match")
            << "match:new_player_to_match" << QJsonArray{QJsonObject{{"match", m_match}, {"user", m_diego}}}
            << "" << QVariant() << "match-joined" << QStringList{m_ana, m_bruno, m_diego}.join(',');
        const QJsonObject invitation{{"name", "GTA night"},
                                     {"url", "https://quorvane.test/match"},
                                     {"match", m_match},
                                     {"user", m_carla}};
        QTest::newRow("match:invitation") << "match:invitation" << QJsonArray{invitation}
                                          << "match:invitation" << mapOf(invitation) << "desktop"
                                          << "You are invited to GTA night | ";
        QTest::newRow("match:match_ready")
            << "match:match_ready" << QJsonArray{QJsonObject{{"title", "GTA night"}, {"match", m_match}}}
            << "" << QVariant() << "match-status"
            << "1";
        QTest::newRow("match:cancelled")
            << "match:cancelled" << QJsonArray{m_match} << "" << QVariant() << "match-status"
            << "3";
        // The argument is the bare match id, and the row has to be gone from the cache.
        QTest::newRow("match:player_removed")
            << "match:player_removed" << QJsonArray{m_match} << "" << QVariant() << "match-exists"
            << "no";
        const QJsonObject received = connectionRequest(m_diego, m_ana);
        QTest::newRow("user:new_request_connection")
            << "user:new_request_connection" << QJsonArray{received} << "user:new_request_connection"
            << mapOf(received) << "desktop"
            << "New Ally!";
        // Diego asked and Ana accepted, so the request's sender leads to the seeded n-req, which
        // has to go: there is nothing left to answer.
        const QJsonObject acceptedByMe{{"friendship", QJsonObject{{"_id", "f-new"},
                                                                  {"user1", m_diego},
                                                                  {"user2", m_ana},
                                                                  {"status", 0},
                                                                  {"createdAt", isoNow()}}},
                                       {"request", received}};
        QTest::newRow("user:request_accepted by the own user")
            << "user:request_accepted" << QJsonArray{acceptedByMe} << "user:request_accepted"
            << mapOf(acceptedByMe) << "notification:n-req"
            << "absent";
        // The same event in the other direction: Ana sent the request and Bruno accepted. Here the
        // user has to be told, so the desktop is probed.
        const QJsonObject acceptedByBruno{{"friendship", QJsonObject{{"_id", "f-new"},
                                                                     {"user1", m_ana},
                                                                     {"user2", m_bruno},
                                                                     {"status", 0},
                                                                     {"createdAt", isoNow()}}},
                                          {"request", connectionRequest(m_ana, m_bruno)}};
        QTest::newRow("user:request_accepted of the own request")
            << "user:request_accepted" << QJsonArray{acceptedByBruno} << "user:request_accepted"
            << mapOf(acceptedByBruno) << "desktop"
            << "Alliance Formed!";
        // The argument is not passed on: the bus event has to carry no data.
        QTest::newRow("user:removed_partner") << "user:removed_partner" << QJsonArray{QJsonObject{{"x", 1}}}
                                              << "user:removed_partner" << QVariant() << ""
                                              << "";
        QTest::newRow("user:connection_rejected")
            << "user:connection_rejected" << QJsonArray{received} << "user:connection_rejected"
            << mapOf(received) << "notification:n-req"
            << "absent";
        const QJsonObject canceled{{"user", m_diego}};
        QTest::newRow("user:connection_canceled") << "user:connection_canceled" << QJsonArray{canceled}
                                                  << "user:connection_canceled" << mapOf(canceled) << ""
                                                  << "";
        // Two unread notifications are seeded; after this event none may be left.
        QTest::newRow("user:read_notification")
            << "user:read_notification" << QJsonArray{QJsonObject{{"read", 2}}} << "" << QVariant()
            << "unread"
            << "0";
        // n-x belongs to no request, so only this event can remove it.
        QTest::newRow("notification:deleted")
            << "notification:deleted" << QJsonArray{"n-x"} << "" << QVariant() << "notification:n-x"
            << "absent";
        const QJsonObject standard{{"_id", "n-new"},
                                   {"user", m_ana},
                                   {"type", 2},
                                   {"title", "Carla invited you"},
                                   {"thumb", QJsonValue::Null},
                                   {"sender", m_carla},
                                   {"path", m_match},
                                   {"read", false},
                                   {"date", isoNow()}};
        QTest::newRow("notification:standart_notification")
            << "notification:standart_notification" << QJsonArray{standard} << "" << QVariant()
            << "notification:n-new"
            << "present";
        const QJsonObject signal{{"from", m_bruno}, {"sdp", "v=0"}};
        // The call events are passed on as they are, each under its own name and with the map it
        // came with.
        for (const char *call : {"new_call", "call_answered", "ice_candidate", "new_room_call",
                                 "room_call_answered", "room_ice_candidate"}) {
            QTest::newRow(call) << call << QJsonArray{signal} << call << mapOf(signal) << ""
                                << "";
        }
    }

    void everyServerEventDoesWhatTheProtocolSays()
    {
        QFETCH(QString, event);
        QFETCH(QJsonArray, arguments);
        QFETCH(QString, busEvent);
        QFETCH(QVariant, busData);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        QVERIFY(startChannel());
        // Stored after the connection, so the resend leaves it to the event.
        storePending(QStringLiteral("c-late"), QStringLiteral("typed just now"));
        serverEmits(event, arguments);
        if (!probe.isEmpty()) {
            // The desktop text may hold several titles, so it is searched; other probes have to
            // match exactly. The local variable hides the method of the same name, hence
            // this->probe.
            const auto reached = [&] {
                return probe == "desktop" ? this->probe(probe).contains(expected)
                                          : this->probe(probe) == expected;
            };
            // Polled, because an event's effect on the cache or desktop comes after its arrival.
            QVERIFY2(waitUntil(reached), qPrintable(probe + QStringLiteral(" is ") + this->probe(probe)));
        }
        QVERIFY(drain());
        // Compared as a list of one, after drain(), so a second publication of the same event
        // fails the test as well.
        if (!busEvent.isEmpty())
            QCOMPARE(publishedData(busEvent), QList<QVariant>{busData});
        // The event may have its effect and still fail in a later step, so both error paths have
        // to be empty.
        QCOMPARE(m_uncaught, QStringList());
        QVERIFY(!loggedError(QStringLiteral("SocketsService: ")));
    }

    void listenerFailuresGoWhereTheyBelong_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonArray>("arguments");
        // An event can fail in more than one place: published says whether it still reached the
        // bus, logged whether the channel wrote an error for it, and reported whether the error
        // reached the uncaught-error handler.
        QTest::addColumn<bool>("published");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("reported");

        // A message is read before it is published: one of the wrong type costs nothing more.
        QTest::newRow("chat:message no map") << "chat:message" << QJsonArray{42} << false << true << false;
        // As many numbers as fit in a message the service passes on (about 1 MB).
        QJsonArray numbers;
        // The numbers 0 to 149,999 have 788,890 digits and need 149,999 commas, about 939 kB
        // together, which stays just below the limit with the other fields added.
        for (int i = 0; i < 150000; ++i)
            numbers.append(i);
        QTest::newRow("chat:message content of 150,000 numbers")
            << "chat:message"
            << QJsonArray{QJsonObject{{"id", "m-array"},
                                      {"conversation", m_anaBruno},
                                      {"creator", m_bruno},
                                      {"content", numbers},
                                      {"type", 0},
                                      {"status", 0},
                                      {"date", isoNow()}}}
            << false << true << false;
        QTest::newRow("chat:sended_message no uid")
            << "chat:sended_message" << QJsonArray{QJsonObject{}} << false << true << false;
        // 9 is not a message status, so the event is logged as failed, while an update of the same
        // row with 2 succeeds in the table above.
        QTest::newRow("recipient update bad status")
            << "chat:message_recipient_update" << QJsonArray{QJsonObject{{"id", "s-0"}, {"status", 9}}}
            << false << true << false;
        // Unlike the chat rows, this failure is logged and also goes on to the uncaught-error
        // handler.
        QTest::newRow("match:updated no match")
            << "match:updated" << QJsonArray{QJsonObject{}} << false << true << true;
        QTest::newRow("match:match_ready no map")
            << "match:match_ready" << QJsonArray{1} << false << true << true;
        // Reported only: no log entry of the channel is expected, in contrast to
        // match:player_removed without arguments below.
        QTest::newRow("match:cancelled no id")
            << "match:cancelled" << QJsonArray{42} << false << false << true;
        QTest::newRow("match:player_removed no id")
            << "match:player_removed" << QJsonArray{} << false << true << true;
        // Published and logged: the map goes out on the bus, and the failure comes from the fields
        // it lacks.
        QTest::newRow("match:invitation no invitation")
            << "match:invitation" << QJsonArray{QJsonObject{{"name", "x"}}} << true << true << false;
        QTest::newRow("new request as text")
            << "user:new_request_connection" << QJsonArray{"text"} << false << false << true;
        // An empty map is still a map, so it is published and fails afterwards; the text in the
        // row before does not get that far.
        QTest::newRow("new request without keys")
            << "user:new_request_connection" << QJsonArray{QJsonObject{}} << true << true << false;
        QTest::newRow("canceled as number")
            << "user:connection_canceled" << QJsonArray{7} << false << false << true;
        QTest::newRow("call as text") << "new_call" << QJsonArray{"offer"} << false << false << true;
        QTest::newRow("standard notification of no type")
            << "notification:standart_notification" << QJsonArray{QJsonObject{{"_id", "n-bad"}, {"type", 9}}}
            << false << true << false;
    }

    void listenerFailuresGoWhereTheyBelong()
    {
        QFETCH(QString, event);
        QFETCH(QJsonArray, arguments);
        QFETCH(bool, published);
        QFETCH(bool, logged);
        QFETCH(bool, reported);
        QVERIFY(startChannel());
        serverEmits(event, arguments);
        // For chat:message this gives "SocketsService: chat:message failed: ", so an error of
        // another event does not match.
        const QString logPrefix = QStringLiteral("SocketsService: %1 failed: ").arg(event);
        // Waits for the first expected sign of the failure. drain() then gives the others time to
        // show, and the comparisons after it also catch a sign that was not expected.
        QVERIFY(waitUntil(
            [&] { return (logged && loggedError(logPrefix)) || (reported && !m_uncaught.isEmpty()); }));
        QVERIFY(drain());
        QCOMPARE(loggedError(logPrefix), logged);
        QCOMPARE(m_uncaught.size(), reported ? 1 : 0);
        // Chat messages are published under another name than the one they arrive with.
        const QString busEvent = event == QLatin1String("chat:message") ? QStringLiteral("message") : event;
        QCOMPARE(publishedData(busEvent).size(), published ? 1 : 0);
        // A bad event costs only itself: the connection has to stay up.
        QVERIFY(m_channel->socket()->isConnected());
    }

    void incomingMessagesNotifyAsTheirKindSays_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("ownMessage");
        QTest::addColumn<bool>("onScreen");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("profileName");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<bool>("notified");

        // A direct message notifies without a mention; the text matters only for match messages.
        QTest::newRow("direct message") << 0 << false << false << "hi ana"
                                        << ""
                                        << "" << true;
        QTest::newRow("direct message on screen") << 0 << false << true << "hi ana"
                                                  << ""
                                                  << "" << false;
        QTest::newRow("mention by the profile name") << 2 << false << false << "@ana bring snacks"
                                                     << "ana"
                                                     << "bruno" << true;
        QTest::newRow("mention by the stored name") << 2 << false << false << "snacks? @ana"
                                                    << ""
                                                    << "ana" << true;
        // The profile says bruno and the keyring says ana. The text names ana, but the profile's
        // name counts when there is one, so nothing is shown.
        QTest::newRow("profile name wins") << 2 << false << false << "@ana snacks"
                                           << "bruno"
                                           << "ana" << false;
        QTest::newRow("match message without mention") << 2 << false << false << "snacks?"
                                                       << "ana"
                                                       << "" << false;
        QTest::newRow("mention on screen") << 2 << false << true << "@ana snacks"
                                           << "ana"
                                           << "" << false;
        // With an empty name the text to look for would be a bare "@", which this message
        // contains. No known name therefore has to mean no mention.
        QTest::newRow("no user name known") << 2 << false << false << "@ snacks"
                                            << ""
                                            << "" << false;
        // Names Ana and still does not notify: mentions count in matches, not in groups.
        QTest::newRow("group message") << 1 << false << false << "@ana group"
                                       << "ana"
                                       << "" << false;
        QTest::newRow("own echo") << 0 << true << false << "my own words"
                                  << ""
                                  << "" << false;
    }

    void incomingMessagesNotifyAsTheirKindSays()
    {
        QFETCH(int, type);
        QFETCH(bool, ownMessage);
        QFETCH(bool, onScreen);
        QFETCH(QString, content);
        QFETCH(QString, profileName);
        QFETCH(QString, storedName);
        QFETCH(bool, notified);
        // An empty column leaves the value unset, which is the case of no known name.
        if (!profileName.isEmpty())
            m_profileUsername = profileName;
        if (!storedName.isEmpty())
            QVERIFY_TASK(SecureStore().write(QStringLiteral("username"), storedName));
        QVERIFY(startChannel());
        // The kind of message decides the conversation: the match for 2, a group for 1, otherwise
        // the friendship of Ana and Bruno.
        const QString conversation = type == 2 ? m_match : type == 1 ? QStringLiteral("g-1") : m_anaBruno;
        // Joining the room makes the conversation the open one; the window is in view by default,
        // so its messages count as seen.
        if (onScreen)
            m_channel->invoke(QStringLiteral("chat:join_room"), QVariantMap{{"room", conversation}});
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        serverEmits(QStringLiteral("chat:message"),
                    {chatMessage(id, conversation, ownMessage ? m_ana : m_bruno, content, type)});
        // A direct message of another conversation, always notified, comes after it.
        const QString control = QStringLiteral("control ") + id;
        serverEmits(QStringLiteral("chat:message"),
                    {chatMessage(QUuid::createUuid().toString(QUuid::WithoutBraces), m_anaCarla, m_carla,
                                 control, 0)});
        QVERIFY(waitUntil([&] { return desktopShowedBody(control); }));
        // A mention is notified once the user's name is read from the keyring,
        // which a loaded machine may answer after the control's notice.
        if (notified)
            QVERIFY(waitUntil([&] { return desktopShowedBody(content); }));
        QCOMPARE(desktopShowedBody(content), notified);
        // Notified or not, the message has to be in the cache, and once.
        QCOMPARE(messagesWhere(QStringLiteral("id"), id).size(), 1);
        // Opening a room closes its notifications too.
        QCOMPARE(m_debugLines.contains(QStringLiteral("Delete messages of room ") + conversation),
                 ownMessage || onScreen);
    }

    // The open conversation counts as seen only while its window is in view:
    // in a window hidden in the tray or minimised it is notified, and its
    // notification closes once the window comes back.
    void anOpenChatInAWindowOutOfViewIsNotified()
    {
        // Set before the message comes, so the open room is not taken as seen.
        m_shell.inView = false;
        QVERIFY(startChannel());
        m_channel->invoke(QStringLiteral("chat:join_room"), QVariantMap{{"room", m_anaBruno}});
        // Joining the room writes the same line that is checked below, so the lines from before
        // the message have to go.
        m_debugLines.clear();
        serverEmits(QStringLiteral("chat:message"),
                    {chatMessage(QUuid::createUuid().toString(QUuid::WithoutBraces), m_anaBruno, m_bruno,
                                 QStringLiteral("are you there?"), 0)});
        QVERIFY(waitUntil([&] { return desktopShowedBody(QStringLiteral("are you there?")); }));
        QVERIFY(!m_debugLines.contains(QStringLiteral("Delete messages of room ") + m_anaBruno));

        // Setting the flag tells the channel nothing; windowCameIntoView() does, and it is then
        // that the open room's notifications are closed.
        m_shell.inView = true;
        m_channel->windowCameIntoView();
        QVERIFY(waitUntil(
            [&] { return m_debugLines.contains(QStringLiteral("Delete messages of room ") + m_anaBruno); }));
        // The debug line shows only that the closing was started; this waits until the desktop
        // server has got the call.
        QVERIFY(
            waitUntil([&] { return !m_desktop->callsOf(QStringLiteral("CloseNotification")).isEmpty(); }));
    }

    // Bruno's client sends 10,000 short messages at once while Ana's chat with
    // him is open: the channel hands them on in the order sent, each is stored
    // once, and the cache takes them in a few writes (one table-change notice
    // each) instead of one write per message.
    void aBurstFromOneFriendIsStoredOnceInFewWrites()
    {
        constexpr int burst = 10000;
        ChatPeerProcess bruno;
        // Bruno's client is a process of its own, signed in with his own token, so the messages
        // take the full way through the service.
        QVERIFY2(bruno.start(server().baseUrl(), QString::fromUtf8(server().signIn("bruno"))),
                 qPrintable(bruno.errorText()));
        QVERIFY(startChannel());
        // With the room open and in view, the burst raises no desktop notifications, which the
        // check for "flood 0" confirms at the end.
        m_channel->invoke(QStringLiteral("chat:join_room"), QVariantMap{{"room", m_anaBruno}});
        int messageNotices = 0;
        const QMetaObject::Connection counting =
            connect(registry().database().connection(), &DatabaseConnection::tablesUpdated, this,
                    [&](const TableUpdates &updates) {
                        // Adds 1 for a notice that names the chat table and 0 for others, however
                        // many updates the notice lists.
                        messageNotices +=
                            std::any_of(updates.cbegin(), updates.cend(), [](const TableUpdate &update) {
                                return update.table == QLatin1String("chat_message");
                            });
                    });
        for (int i = 0; i < burst; ++i)
            bruno.emitEvent(QStringLiteral("chat:message"),
                            {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                         {"conversation", m_anaBruno},
                                         {"content", QStringLiteral("flood %1").arg(i)},
                                         {"type", 0}}});
        const auto floodRows = [&] {
            // Counts the rows and the distinct contents. Each message has its own number, so both
            // counts are 10,000 when each is stored once, and a duplicate would raise only the
            // first.
            const SqlStatement count{QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"content\") FROM "
                                                    "\"chat_message\" WHERE \"content\" LIKE 'flood %'"),
                                     {}};
            const QueryResult result = QTASK_VALUE(registry().database().connection()->select(count));
            return std::pair(result.values(0).at(0).toInt(), result.values(0).at(1).toInt());
        };
        // At least the burst, not exactly: with a duplicate the wait still ends, and the
        // comparison below reports it. drain() then covers events that are still on their way.
        const bool stored = waitUntil([&] { return floodRows().first >= burst; }, 60000) && drain();
        // Disconnected before the first check that can leave the function, since the listener
        // refers to a local counter.
        disconnect(counting);
        QVERIFY(stored);
        QCOMPARE(floodRows(), std::pair(burst, burst));
        // Fewer than 1,000 notices for 10,000 messages, so on average each write has to take in
        // more than ten.
        QVERIFY2(messageNotices < burst / 10, qPrintable(QString::number(messageNotices)));
        // The channel hands them on in the order they were sent.
        QStringList published;
        for (const auto &[name, value] : std::as_const(m_published)) {
            if (name == QLatin1String("message"))
                published << value.toMap().value(QStringLiteral("content")).toString();
        }
        QStringList sent;
        for (int i = 0; i < burst; ++i)
            sent << QStringLiteral("flood %1").arg(i);
        // One comparison covers the number, the order and the absence of repeats on the bus.
        QCOMPARE(published, sent);
        QVERIFY(!desktopShowedBody(QStringLiteral("flood 0")));
        QVERIFY(!loggedError(QStringLiteral("SocketsService: ")));
    }

    void ownEchoBeforeItsConfirmationEndsAsOneRow()
    {
        QVERIFY(startChannel());
        // Stored after the connection, so the resend at connecting does not pick it up and only
        // the two events below act on it.
        storePending(QStringLiteral("c-echo"), QStringLiteral("echo me"));
        const QString serverDate = isoNow();
        // The echo brings the message under the service's id while the pending row still has the
        // client's. The confirmation then ties c-echo to srv-echo, and the two have to end as one
        // row.
        serverEmits(QStringLiteral("chat:message"),
                    {chatMessage("srv-echo", m_anaBruno, m_ana, "echo me", 0)});
        serverEmits(QStringLiteral("chat:sended_message"),
                    {QJsonObject{{"uid", "c-echo"},
                                 {"message", QJsonObject{{"id", "srv-echo"}, {"date", serverDate}}}}});
        const auto settled = [&] {
            // Searched by content, which both copies share, so a left-over row under the old id
            // would be found too.
            const QList<ChatMessageData> rows =
                messagesWhere(QStringLiteral("content"), QStringLiteral("echo me"));
            return rows.size() == 1 && rows.first().id == QLatin1String("srv-echo") &&
                   !rows.first().pending &&
                   m_debugLines.contains(QStringLiteral("Delete messages of room ") + m_anaBruno);
        };
        QVERIFY(waitUntil(settled));
        // Checked again after drain(), since the state may be right for a moment before the second
        // event has been handled.
        QVERIFY(drain());
        QVERIFY(settled());
    }

    void aSentReceiptIsKeptOnTheReadersOwnCopy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("kept");
        QTest::newRow("read") << 2 << "2/confirmed";
        // The receipt is still sent to the service, but the local row has to keep its old status
        // of 0.
        QTest::newRow("no such status") << 9 << "0/confirmed";
    }

    void aSentReceiptIsKeptOnTheReadersOwnCopy()
    {
        QFETCH(int, status);
        QFETCH(QString, kept);
        QVERIFY(startChannel());
        // The client's own receipt for Bruno's message: this time the change starts with the
        // client, and no server event brings it.
        m_channel->invoke(
            QStringLiteral("chat:update_recipient_status"),
            QVariantMap{{QStringLiteral("id"), QStringLiteral("s-0")}, {QStringLiteral("status"), status}});
        // Waiting for the receipt in the service's log matters for the row with status 9: its
        // expected "0/confirmed" is already true at the start and would prove nothing by itself.
        const auto sent = [&] {
            for (const QJsonValue &entry : liveLog())
                if (entry.toObject().value("name").toString() ==
                    QLatin1String("chat:update_recipient_status"))
                    return true;
            return false;
        };
        QVERIFY(waitUntil(sent));
        QVERIFY(drain());
        QVERIFY(waitUntil([&] { return probe(QStringLiteral("message:s-0")) == kept; }));
        QVERIFY(m_uncaught.isEmpty());
    }

    void removalFromAMatchLeavesItOnlyWhenItIsSelected_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("shellCalls");
        // Only the user who has this match selected is told and taken to the list, in that order;
        // for the other rows the shell must not be called at all.
        QTest::newRow("the selected match")
            << m_match
            << QStringList{QStringLiteral("toast MATCH.REMOVED_FROM_MATCH 3000"),
                           QStringLiteral("go /matches")};
        QTest::newRow("another match") << QStringLiteral("m-other") << QStringList();
        QTest::newRow("no match selected") << QString() << QStringList();
    }

    void removalFromAMatchLeavesItOnlyWhenItIsSelected()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, shellCalls);
        // An empty column leaves the optional unset, the case of no selected match.
        if (!selected.isEmpty())
            m_selectedMatch = selected;
        QVERIFY(startChannel());
        serverEmits(QStringLiteral("match:player_removed"), {m_match});
        // Waits for both effects, because the shell is called after the row has been deleted.
        QVERIFY(waitUntil([&] { return !cachedMatch() && m_shell.calls.size() == shellCalls.size(); }));
        // One more cache round trip: the removal has resumed after its delete.
        QVERIFY(!cachedMatch());
        QCOMPARE(m_shell.calls, shellCalls);
    }

    void firstConnectionResendsWithoutCatchUpAndReconnectionCatchesUpFirst()
    {
        QVERIFY(startChannel());
        // c-1 comes from the seed and goes out at the first connection. With no stored date there
        // is nothing to catch up from, so no sync request may have been made by then.
        QVERIFY(waitUntil([&] { return sentMessages(QStringLiteral("c-1")).size() == 1; }));
        QVERIFY(requestsTo(QStringLiteral("/messages/sync-from")).isEmpty());
        QVERIFY(requestsTo(QStringLiteral("/match/sync-from")).isEmpty());
        QCOMPARE(publishedData(QStringLiteral("connected_socket")).size(), 1);

        // Stored while connected, so it stays until the next connection; its sending therefore
        // marks the resend after the loss.
        storePending(QStringLiteral("c-2"), QStringLiteral("written while the link was down"));
        // One second of slack: a loss time that has lost its milliseconds would otherwise seem to
        // lie before it.
        const Moment beforeLoss = Moment::now().addSeconds(-1);
        // Cutting the transport looks like a broken link, so the client connects again by itself.
        // Without that field the service ends the session, as the next test does.
        server().call("POST", QStringLiteral("/__test/live/disconnect"),
                      QJsonObject{{"socket", sid()}, {"transport", true}});
        QVERIFY(waitUntil([&] { return sentMessages(QStringLiteral("c-2")).size() == 1; }));
        QVERIFY(waitUntil([&] { return publishedData(QStringLiteral("connected_socket")).size() == 2; }));
        QCOMPARE(publishedData(QStringLiteral("disconnected_socket")).size(), 1);

        const QList<QJsonObject> chats = requestsTo(QStringLiteral("/messages/sync-from"));
        const QList<QJsonObject> matches = requestsTo(QStringLiteral("/match/sync-from"));
        QCOMPARE(chats.size(), 1);
        QCOMPARE(matches.size(), 1);
        // The service numbers requests and live events in one sequence, so the values can be
        // compared across both logs: chat catch-up, then match catch-up, then the resend.
        const int resent = sentMessages(QStringLiteral("c-2")).first().value("order").toInt();
        QVERIFY(chats.first().value("order").toInt() < matches.first().value("order").toInt());
        QVERIFY(matches.first().value("order").toInt() < resent);
        // The date sent is the time of the loss. It has to be in UTC, marked by the Z, and lie
        // between the moment before the cut and now.
        const QString since = queryValue(matches.first(), QStringLiteral("date"));
        QVERIFY2(since.endsWith(QLatin1Char('Z')), qPrintable(since));
        const std::optional<Moment> lossTime = Moment::parse(since);
        QVERIFY(lossTime);
        QVERIFY(!lossTime->isBefore(beforeLoss));
        QVERIFY(!lossTime->isAfter(Moment::now()));
        // The first message was confirmed at its first resend, so it left once.
        QCOMPARE(sentMessages(QStringLiteral("c-1")).size(), 1);
    }

    void aLossPublishesAndStoresItsTimeInUtc()
    {
        QVERIFY(startChannel());
        const Moment beforeLoss = Moment::now().addSeconds(-1);
        // The service ends the session: the client does not come back.
        server().call("POST", QStringLiteral("/__test/live/disconnect"), QJsonObject{{"socket", sid()}});
        // The event is published before the date is known to be in the keyring, so the date is
        // polled for separately.
        QVERIFY(waitUntil([&] { return !publishedData(QStringLiteral("disconnected_socket")).isEmpty(); }));
        std::optional<QString> stored;
        QVERIFY(waitUntil([&] {
            stored = QTASK_VALUE(SecureStore().read(QStringLiteral("lastSyncDate")));
            return stored.has_value();
        }));
        // A local time without a zone would shift the next catch-up by the offset from UTC; the Z
        // and the parsed value are both checked.
        QVERIFY2(stored->endsWith(QLatin1Char('Z')), qPrintable(*stored));
        const std::optional<Moment> moment = Moment::parse(*stored);
        QVERIFY(moment && moment->isUtc());
        QVERIFY(!moment->isBefore(beforeLoss));
        QVERIFY(!moment->isAfter(Moment::now()));
    }

    void aStoredDateStartsTheCatchUpBeforeTheResend()
    {
        const QString since = isoNow(-3600);
        // Written before the channel starts, since it is read when the connection comes up. This
        // is the case of a client that lost the channel in an earlier run.
        QVERIFY_TASK(SecureStore().write(QStringLiteral("lastSyncDate"), since));
        QVERIFY(startChannel());
        QVERIFY(waitUntil([&] { return sentMessages(QStringLiteral("c-1")).size() == 1; }));
        const QList<QJsonObject> chats = requestsTo(QStringLiteral("/messages/sync-from"));
        const QList<QJsonObject> matches = requestsTo(QStringLiteral("/match/sync-from"));
        QCOMPARE(chats.size(), 1);
        QCOMPARE(matches.size(), 1);
        // The stored text has to reach the service as it is, with no rounding or change of zone.
        QCOMPARE(queryValue(matches.first(), QStringLiteral("date")), since);
        // The catch-up goes first also on a first connection, provided that a date is stored.
        QVERIFY(matches.first().value("order").toInt() <
                sentMessages(QStringLiteral("c-1")).first().value("order").toInt());
        // A short answer ends the chat catch-up and empties the key.
        QVERIFY(waitUntil([] {
            const std::optional<QString> stored =
                QTASK_VALUE(SecureStore().read(QStringLiteral("lastSyncDate")));
            // Both an absent and an empty value count as done, as neither gives a date to start
            // from.
            return !stored || stored->isEmpty();
        }));
    }

    void anUnreadableDateIsRemovedAndTheResendStillRuns()
    {
        QVERIFY_TASK(
            SecureStore().write(QStringLiteral("lastSyncDate"), QStringLiteral("yesterday at noon")));
        // The text cannot be read as a date. It has to be removed, or it would be met again at
        // each connection, and the channel goes on as if none had been stored.
        QVERIFY(startChannel());
        QVERIFY(waitUntil([&] { return sentMessages(QStringLiteral("c-1")).size() == 1; }));
        // Read once and not polled: the date is dealt with before the resend that was just waited
        // for.
        QCOMPARE(QTASK_VALUE(SecureStore().read(QStringLiteral("lastSyncDate"))), std::nullopt);
        QVERIFY(requestsTo(QStringLiteral("/messages/sync-from")).isEmpty());
        QVERIFY(requestsTo(QStringLiteral("/match/sync-from")).isEmpty());
        QCOMPARE(m_uncaught, QStringList());
    }

    void aFailingCatchUpIsReportedAndTheResendStillRuns()
    {
        QVERIFY_TASK(SecureStore().write(QStringLiteral("lastSyncDate"), isoNow(-60)));
        // Both routes fail, which shows that the match catch-up runs even after the chat catch-up
        // has failed.
        for (const char *path : {"/messages/sync-from", "/match/sync-from"})
            m_session.failRequests(QStringLiteral("GET"), QString::fromLatin1(path));
        QVERIFY(startChannel());
        QVERIFY(waitUntil([&] { return sentMessages(QStringLiteral("c-1")).size() == 1; }));
        QCOMPARE(requestsTo(QStringLiteral("/messages/sync-from")).size(), 1);
        QCOMPARE(requestsTo(QStringLiteral("/match/sync-from")).size(), 1);
        // One error for each catch-up, and one request each: a failure is not tried again on this
        // connection.
        QCOMPARE(m_uncaught.size(), 2);
        QVERIFY(loggedError(QStringLiteral("SocketsService: the chat catch-up failed: ")));
        QVERIFY(loggedError(QStringLiteral("SocketsService: the match catch-up failed: ")));
    }

    // A run of the client (its live channel and cache in a process of its
    // own) that types those messages while the channel is down; with
    // `untilSent` it runs on until they went out and were confirmed, and
    // `typed` is called once they wait in the cache.
    bool typeInAClientRun(const QJsonArray &messages, bool untilSent, const std::function<void()> &typed = {})
    {
        QProcess client;
        // The messages travel as one compact JSON argument. What the child stores is read here
        // through roomShows(), so both processes work on the same cache.
        QStringList arguments{QCoreApplication::applicationName(), server().baseUrl(),
                              QString::fromUtf8(QJsonDocument(messages).toJson(QJsonDocument::Compact))};
        if (untilSent)
            arguments << QStringLiteral("--until-sent");
        client.start(QStringLiteral(OFFLINE_TYPING_CLIENT), arguments);
        // Waits for a line or for the end of the process, so a child that fails early does not use
        // up the whole time limit. Any line other than "stored" counts as a failure.
        if (!client.waitForStarted() ||
            !waitUntil([&] { return client.canReadLine() || client.state() == QProcess::NotRunning; },
                       60000) ||
            client.readLine().trimmed() != "stored")
            return false;
        // The child is still running here and its messages are stored, so the callback can look at
        // the cache and change the service before they are sent.
        if (typed)
            typed();
        return client.waitForFinished(90000) && client.exitCode() == 0;
    }

    // The conversation as its room shows it, newest first: "content pending" or "content".
    QStringList roomShows(const QString &conversation)
    {
        QStringList shown;
        // Uses the query of the room page itself, so the order checked is the one the user sees.
        const QList<ChatMessageData> rows = registry().database().chatMessage().mapRows(QTASK_VALUE(
            registry().database().select(registry().chatMessage.roomPageQuery(conversation, {}))));
        for (const ChatMessageData &row : rows)
            shown << row.content + (row.pending ? QStringLiteral(" pending") : QString());
        return shown;
    }

    // Ana types to Bruno, to Carla and to Bruno again while the channel is
    // down, closes the client, starts it again and types to Bruno once more
    // before the channel comes up. The stand-in gets the messages in the
    // order she typed them, Bruno's client gets his in that order, each once,
    // and her chat with him shows them in that order before and after the
    // service's answer.
    void messagesTypedWhileTheChannelIsDownGoOutInTheOrderTyped()
    {
        // Only what is typed here waits to be sent.
        QVERIFY_TASK(registry().database().connection()->batch(
            {SqlStatement{QStringLiteral("DELETE FROM \"chat_message\" WHERE \"pending\" = 1"), {}}},
            {TableUpdate{QStringLiteral("chat_message"), UpdateKind::deletion}}));
        // No channel is started in this test. One of its own would resend the messages that wait
        // in the shared cache, and the order seen by the service would no longer come from the
        // child runs alone.
        ChatPeerProcess bruno;
        QVERIFY2(bruno.start(server().baseUrl(), QString::fromUtf8(server().signIn("bruno"))),
                 qPrintable(bruno.errorText()));
        server().call("POST", QStringLiteral("/__test/live/hold"), QJsonObject{{"hold", true}});
        // A failed check leaves the function early. Without this the service would keep holding
        // connections, and the tests after it could not connect. In a good run it repeats a
        // release that has already been made.
        const auto release = qScopeGuard([&] {
            server().call("POST", QStringLiteral("/__test/live/hold"), QJsonObject{{"hold", false}});
        });
        const auto typed = [](const char *id, const QString &conversation, const char *content) {
            return QJsonObject{{"id", id}, {"conversation", conversation}, {"content", content}, {"type", 0}};
        };
        // This run ends with its three messages unsent, as when the user closes the client while
        // the channel is down.
        QVERIFY(typeInAClientRun({typed("t-1", m_anaBruno, "first"), typed("t-2", m_anaCarla, "to Carla"),
                                  typed("t-3", m_anaBruno, "second")},
                                 false));
        // Newest first; the message to Carla belongs to another room and is not listed.
        const QStringList before{QStringLiteral("second pending"), QStringLiteral("first pending"),
                                 QStringLiteral("older")};
        QCOMPARE(roomShows(m_anaBruno), before);
        QStringList shownWhileDown;
        // The callback takes its picture of the room while connections are still held, then lets
        // them through. The release has to happen there: the child waits until its messages are
        // confirmed and would not end otherwise.
        QVERIFY(typeInAClientRun({typed("t-4", m_anaBruno, "after the restart")}, true, [&] {
            shownWhileDown = roomShows(m_anaBruno);
            server().call("POST", QStringLiteral("/__test/live/hold"), QJsonObject{{"hold", false}});
        }));
        // The new message goes on top of the three from before, which the restart has not
        // reordered.
        QCOMPARE(shownWhileDown, QStringList{QStringLiteral("after the restart pending")} + before);

        QStringList arrived;
        for (const QJsonValue &entry : liveLog()) {
            const QJsonObject object = entry.toObject();
            if (object.value("kind") == QLatin1String("event") &&
                object.value("name") == QLatin1String("chat:message"))
                arrived << object.value("args").toArray().first().toObject().value("id").toString();
        }
        // The service has to see one sequence across both runs and both conversations, each
        // message once and under the client's id.
        QCOMPARE(arrived, (QStringList{"t-1", "t-2", "t-3", "t-4"}));
        const auto heard = [&bruno] {
            QStringList contents;
            for (const QJsonArray &arguments : bruno.received(QStringLiteral("chat:message")))
                contents << arguments.first().toObject().value("content").toString();
            return contents;
        };
        // Three of the four messages are Bruno's. The wait accepts more than three, so a repeated
        // one ends up in the comparison below.
        QVERIFY(waitUntil([&] { return heard().size() >= 3; }));
        QCOMPARE(heard(), (QStringList{"first", "second", "after the restart"}));
        // The same order as while pending, now without the mark: the answers of the service must
        // not move the messages.
        QCOMPARE(roomShows(m_anaBruno), (QStringList{"after the restart", "second", "first", "older"}));
        QCOMPARE(roomShows(m_anaCarla), QStringList{"to Carla"});
    }

    void aMessageLeftPendingBeforeARestartIsSentOnceAndConfirmed()
    {
        QVERIFY(startChannel());
        const auto confirmed = [&] {
            const QList<ChatMessageData> rows =
                messagesWhere(QStringLiteral("content"), QStringLiteral("written offline"));
            // Confirmed means one row with this text, no longer under the client's id c-1 and no
            // longer pending.
            return rows.size() == 1 && rows.first().id != QLatin1String("c-1") && !rows.first().pending;
        };
        QVERIFY(waitUntil(confirmed));
        // Sent last, so it serves as an end mark: events reach the service in order, and once the
        // logout is in its log, an earlier second sending of c-1 would be there as well.
        m_channel->invoke(QStringLiteral("user:logout"));
        QVERIFY(waitUntil([&] {
            const QJsonArray log = liveLog();
            return std::any_of(log.begin(), log.end(), [](const QJsonValue &entry) {
                return entry.toObject().value("name") == "user:logout";
            });
        }));
        QCOMPARE(sentMessages(QStringLiteral("c-1")).size(), 1);
        // The message asks for an acknowledgement, and it carries just these four fields: neither
        // the author nor the date is sent along.
        QVERIFY(sentMessages(QStringLiteral("c-1")).first().value("ack").toBool());
        QCOMPARE(
            sentMessages(QStringLiteral("c-1")).first().value("args").toArray().first().toObject(),
            (QJsonObject{
                {"id", "c-1"}, {"conversation", m_anaBruno}, {"content", "written offline"}, {"type", 0}}));
        QVERIFY(confirmed());
    }

    void aDeliberateStopIsNoLoss()
    {
        QVERIFY(startChannel());
        // Stopping takes effect at once: the next two checks run without a wait, and the socket is
        // gone, so sid() cannot be used from here on.
        m_channel->invoke(QStringLiteral("stop"));
        QVERIFY(!m_channel->isRunning());
        QVERIFY(!m_channel->socket());
        // The bus still says that the socket is disconnected, but no date may be stored: after a
        // stop the next connection has no loss to catch up from.
        QVERIFY(waitUntil([&] { return !publishedData(QStringLiteral("disconnected_socket")).isEmpty(); }));
        QCOMPARE(QTASK_VALUE(SecureStore().read(QStringLiteral("lastSyncDate"))), std::nullopt);
        // The service has to see the disconnect too, which shows that the connection was closed
        // and not just forgotten.
        QVERIFY(waitUntil([&] {
            const QJsonArray log = liveLog();
            return std::any_of(log.begin(), log.end(), [](const QJsonValue &entry) {
                return entry.toObject().value("kind") == "disconnect";
            });
        }));
    }
};

// Runs the slots in the order they are declared. The class is defined in this source file, so the
// generated moc code is included after it.
QTEST_MAIN(TestLiveChannelEvents)
#include "tst_live_channel_events.moc"
