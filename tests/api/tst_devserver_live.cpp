/*
 * Runs a devserver process and checks its live channel from the outside, with REST calls on one
 * side and Socket.IO clients on the other. `connectAs` signs a user in, opens a socket and records
 * what arrives in the user's `events`; a test then emits, waits for an acknowledgement or an
 * event, and compares the result with what REST returns or the service's log holds. One process
 * serves the whole class: `init` resets it before each row and `cleanup` drops the users
 * afterwards. A check that something did not arrive needs `drain` first, since an event still
 * under way would otherwise go unseen.
 */
#include "core/debug_output.h"
#include "live/socket_io_client.h"
#include "peers/devserver_process.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Upper bound in milliseconds for a single wait, not a delay: the waits end as soon as their
// condition holds, so the bound is spent in full just when something is missing.
constexpr int waitMs = 10000;

// One demo user signed in over REST, with a live socket and what it received.
struct LiveUser {
    // Goes into the socket's handshake and is also the credential of the REST calls made for this
    // user.
    QString token;
    // The user's `_id` from the reply, which the service's log and a message's `creator` are
    // compared with.
    QString id;
    // Null until `connectSession` runs, so helpers that use the socket need a connected user.
    std::unique_ptr<SocketIoClient> client;
    // Name and arguments in order of arrival, drain markers included. Nothing clears the list
    // during a test, so an event that came before a wait started still counts.
    QList<std::pair<QString, QJsonArray>> events;

    // The arguments of the first received event with that name; empty when none came.
    std::optional<QJsonArray> first(const QString &name) const
    {
        // The oldest match wins, and later events of that name have to be counted or read from
        // `events`. An event without arguments gives an empty array, which is not the same as
        // `nullopt`.
        for (const auto &[event, arguments] : events)
            if (event == name)
                return arguments;
        return std::nullopt;
    }

    int count(const QString &name) const
    {
        return int(
            std::count_if(events.cbegin(), events.cend(), [&](const auto &e) { return e.first == name; }));
    }
};

// Options shared by the sockets that should open and the ones that should be refused; the caller
// decides through `auth` what the handshake carries.
SocketIoClientOptions optionsFor(const QString &base, const QJsonObject &auth)
{
    SocketIoClientOptions options;
    options.url = QUrl(base);
    options.auth = auth;
    options.extraHeaders = {{"fcm_token", QByteArray()}};
    // Short delays let a client that lost its transport come back well within `waitMs`, which
    // `serverSideDisconnections` waits for.
    options.reconnectionDelay = 50ms;
    options.reconnectionDelayMax = 200ms;
    options.timeout = 5000ms;
    return options;
}

// Builds the map a client sends with `chat:message`. The `id` is the sender's own; the service
// gives the stored message another one and returns this one as `uid`.
QJsonObject message(const QString &id, const QString &conversation, const QString &content, int type)
{
    return {{"id", id}, {"conversation", conversation}, {"content", content}, {"type", type}};
}

// Fresh on each call. Messages need that so one is not taken for a resend of another, and `drain`
// needs it so an earlier marker cannot satisfy a later wait.
QString newMessageId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// The stand-in service's live channel, driven by the client's own Socket.IO
// client: the sign-in token opens it, commands change the stand-in's data, and
// the test routes make it send events.
class TestDevserverLive : public QObject {
    Q_OBJECT

private:
    // Started once in `initTestCase` and shared by the tests, so whatever a test changes lasts
    // until the next `reset`.
    DevserverProcess m_server;
    // The sink that was in place before the run, kept so that `cleanupTestCase` can put it back.
    DebugOutput::Sink m_previousSink;
    // Owns the users. They are held by pointer because the helpers hand out `LiveUser *` and the
    // event recorder captures one; growing the vector must not move the objects.
    std::vector<std::unique_ptr<LiveUser>> m_users;

    // Keeps the session of a sign-in or sign-up reply.
    LiveUser *addSession(const QJsonObject &reply)
    {
        // A failed reply does not stop here: absent fields turn into empty strings, and the
        // trouble shows later when the socket does not open.
        auto user = std::make_unique<LiveUser>();
        user->token = reply.value("token").toString();
        user->id = reply.value("user").toObject().value("_id").toString();
        m_users.push_back(std::move(user));
        // The pointer stays valid until `cleanup` clears the list, so a test must not keep it
        // beyond its own run.
        return m_users.back().get();
    }

    // The password is derived from the username, so this works for accounts that follow that
    // pattern and not for one made by `signUp`.
    LiveUser *signIn(const QString &username)
    {
        return addSession(
            m_server
                .call("POST", QStringLiteral("/auth/sign-in"),
                      QJsonObject{{"username", username}, {"password", username + "-demo-pass"}})
                .toObject());
    }

    // Username and email follow the argument while the other fields are fixed; the reply is read
    // in the same way as that of a sign-in.
    LiveUser *signUp(const QString &username)
    {
        return addSession(m_server
                              .call("POST", QStringLiteral("/auth/sign-up"),
                                    QJsonObject{{"name", "Eva Lund"},
                                                {"username", username},
                                                {"email", username + "@quorvane.test"},
                                                {"password", "eva-long-password"},
                                                {"platforms", QJsonArray{4}}})
                              .toObject());
    }

    LiveUser *connectAs(const QString &username) { return connectSession(signIn(username)); }

    // Opens the socket and returns null when it is not connected within `waitMs`. It cannot use
    // `QVERIFY` itself, because that macro returns without a value, so each test checks the
    // pointer before using it.
    LiveUser *connectSession(LiveUser *user)
    {
        user->client = std::make_unique<SocketIoClient>(
            optionsFor(m_server.baseUrl(), QJsonObject{{"token", user->token}}));
        // The recorder is attached before the wait below runs the event loop, so events that
        // follow the connection at once are kept. Capturing `user` is sound because the user owns
        // the client that sends the signal.
        connect(user->client.get(), &SocketIoClient::eventReceived, this,
                [user](const QString &event, const QJsonArray &arguments) {
                    user->events.append({event, arguments});
                });
        if (!QTest::qWaitFor([user] { return user->client->isConnected(); }, waitMs))
            return nullptr;
        return user;
    }

    // Looks at the recorded events before waiting, so an event that arrived during an earlier call
    // is returned at once. `nullopt` means that it did not come within `waitMs`.
    std::optional<QJsonArray> waitForEvent(LiveUser *user, const QString &name)
    {
        if (!QTest::qWaitFor([&] { return user->first(name).has_value(); }, waitMs))
            return std::nullopt;
        return user->first(name);
    }

    // Sends a marker event to the user's socket and waits for it: the stand-in
    // delivers a socket's events in order, so whatever it sent that socket
    // earlier has arrived once the marker is there.
    bool drain(LiveUser *user)
    {
        const QString marker = newMessageId();
        // Addressed to the socket and not to the user, because one user may have several sockets
        // and each has its own order of events.
        liveEmit({{"socket", user->client->id()}, {"event", "test:marker"}, {"args", QJsonArray{marker}}});
        // Both name and value are compared, so the marker of an earlier `drain` on the same user
        // does not end this wait.
        return QTest::qWaitFor(
            [&] {
                return std::any_of(user->events.cbegin(), user->events.cend(), [&](const auto &e) {
                    return e.first == QLatin1String("test:marker") && e.second == QJsonArray{marker};
                });
            },
            waitMs);
    }

    // Emits with an acknowledgement and waits for its values.
    std::optional<QJsonArray> emitWithAck(LiveUser *user, const QString &event, const QJsonArray &arguments)
    {
        // Shared with the callback, because an acknowledgement may still come after this function
        // has given up, when a local variable would be gone. The optional tells an empty
        // acknowledgement from none.
        auto values = std::make_shared<std::optional<QJsonArray>>();
        user->client->emitEvent(event, arguments,
                                [values](const QJsonArray &received) { *values = received; });
        if (!QTest::qWaitFor([&] { return values->has_value(); }, waitMs))
            return std::nullopt;
        return *values;
    }

    // Has the service send an event. A request names a `user`, a `socket` or neither, which means
    // everybody; the reply lists the sockets reached and repeats a given `tag`.
    QJsonObject liveEmit(const QJsonObject &request)
    {
        return m_server.call("POST", QStringLiteral("/__test/live/emit"), request).toObject();
    }

    // Fetches the whole log on each call and keeps the entries of one kind in their order. The
    // tests read `connect`, `refused`, `event` and `ack`.
    QList<QJsonObject> liveLog(const QString &kind)
    {
        QList<QJsonObject> entries;
        for (const QJsonValue &entry : m_server.call("GET", QStringLiteral("/__test/live/log")).toArray())
            if (entry.toObject().value("kind").toString() == kind)
                entries.append(entry.toObject());
        return entries;
    }

    // Relies on the order of the seeded data. An index past the end gives an empty string and no
    // error, since `QJsonArray::at` returns an undefined value there.
    QString seeded(const QString &collection, int index)
    {
        return m_server.data().value(collection).toArray().at(index).toObject().value("_id").toString();
    }

    // Reads the stored messages over REST as that user, independently of what the user's socket
    // received.
    QJsonArray messagesOf(LiveUser *user, const QString &conversation)
    {
        return m_server
            .call("POST", QStringLiteral("/messages/chat"), QJsonObject{{"conversation", conversation}},
                  user->token.toUtf8())
            .toArray();
    }

    QJsonArray notificationsOf(LiveUser *user)
    {
        return m_server.call("GET", QStringLiteral("/notifications"), {}, user->token.toUtf8()).toArray();
    }

private slots:
    void initTestCase()
    {
        // Swallows debug output during the run.
        m_previousSink = DebugOutput::setSink([](const QString &) {});
        // When this fails, Qt Test skips the test functions, so none of them runs against a
        // service that did not start.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    }

    void cleanupTestCase() { DebugOutput::setSink(m_previousSink); }

    // Qt Test calls this before every data row, not just every function. The previous row's
    // sockets are already gone through `cleanup`, so a reset disconnects no client that a test
    // still watches.
    void init() { m_server.reset(); }

    // Destroys the clients and with them their sockets; every `LiveUser *` from the test dangles
    // afterwards.
    void cleanup() { m_users.clear(); }

    void sessionTokenOpensTheChannel_data()
    {
        QTest::addColumn<bool>("signingUp");
        QTest::newRow("signed in") << false;
        QTest::newRow("signed up") << true;
    }

    void sessionTokenOpensTheChannel()
    {
        QFETCH(bool, signingUp);
        // Both replies carry a token and a user, so a new account can open the channel without
        // signing in again.
        LiveUser *user = connectSession(signingUp ? signUp("eva") : signIn("ana"));
        QVERIFY(user);
        QVERIFY(!user->id.isEmpty());

        const QList<QJsonObject> connects = liveLog("connect");
        // The process outlives the rows, so this count also relies on the reset in `init` leaving
        // no connect entries from before.
        QCOMPARE(connects.size(), 1);
        // Client and service must agree on the socket's id, because `drain` and `liveEmit` address
        // a socket by the id that the client knows.
        QCOMPARE(connects.first().value("socket").toString(), user->client->id());
        QCOMPARE(connects.first().value("user").toString(), user->id);
        QCOMPARE(connects.first().value("auth").toObject(), (QJsonObject{{"token", user->token}}));
        QCOMPARE(connects.first().value("headers").toObject().value("fcm_token"), QJsonValue(""));

        const QJsonArray sockets = m_server.call("GET", QStringLiteral("/__test/live/sockets")).toArray();
        // Compares the complete list, so a socket left over from an earlier row would fail here
        // too.
        QCOMPARE(sockets, (QJsonArray{QJsonObject{{"socket", user->client->id()}, {"user", user->id}}}));
    }

    void handshakesWithoutASessionAreRefused_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("code");
        QTest::newRow("unknown token") << "not-a-session"
                                       << "INVALID_TOKEN";
        QTest::newRow("no token") << QString() << "MISSING_TOKEN";
        // `reset` is a placeholder: the real token exists only once a recovery has been requested,
        // so the test fetches it.
        QTest::newRow("password-reset token") << "reset"
                                              << "INVALID_TOKEN";
    }

    void handshakesWithoutASessionAreRefused()
    {
        QFETCH(QString, token);
        QFETCH(QString, code);
        if (token == QLatin1String("reset")) {
            // Asks for a recovery email first, which makes the service issue the token read on the
            // next line. That token is real but belongs to no session, so the handshake must
            // refuse it.
            m_server.call("POST", QStringLiteral("/auth/recover-password-email"),
                          QJsonObject{{"email", "ana@quorvane.test"}});
            token = m_server.resetToken();
            QVERIFY(!token.isEmpty());
        }
        // A null string leaves the token out of the handshake altogether, which is why this tests
        // `isNull` and not `isEmpty`.
        const QJsonObject auth = token.isNull() ? QJsonObject() : QJsonObject{{"token", token}};
        SocketIoClient client(optionsFor(m_server.baseUrl(), auth));
        QSignalSpy errors(&client, &SocketIoClient::connectError);

        // `wait` looks for a new emission, so nothing between creating the client and this line
        // may run the event loop, or the error could pass unnoticed.
        QVERIFY(errors.wait(waitMs));
        QCOMPARE(errors.first().at(0).toString(), code);
        QCOMPARE(errors.first().at(1).value<QJsonValue>(),
                 QJsonValue(QJsonObject{{"message", code}, {"statusCode", 401}}));
        QVERIFY(!client.isConnected());
        // A refusal is final: although reconnection delays are configured, the client must not go
        // on trying with the same token.
        QVERIFY(!client.isActive());
        const QList<QJsonObject> refused = liveLog("refused");
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().value("error").toString(), code);
        QVERIFY(liveLog("connect").isEmpty());
    }

    void sentMessageIsStoredAnsweredAndDelivered_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<int>("type");
        // Ana and bruno are friends; bruno plays in ana's first match.
        QTest::newRow("direct chat") << "friendships" << 0;
        QTest::newRow("match chat") << "matches" << 2;
    }

    void sentMessageIsStoredAnsweredAndDelivered()
    {
        QFETCH(QString, collection);
        QFETCH(int, type);
        const QString conversation = seeded(collection, 0);
        LiveUser *ana = connectAs("ana");
        LiveUser *bruno = connectAs("bruno");
        // Diego takes no part in the conversation. He is connected to show that the message does
        // not reach outsiders.
        LiveUser *diego = connectAs("diego");
        QVERIFY(ana && bruno && diego);
        const QString uid = newMessageId();
        const QJsonObject sent = message(uid, conversation, "See you at nine", type);

        // The sender is answered twice, by this acknowledgement with the `uid` and by the
        // `chat:sended_message` event, which adds the service's own id and date.
        const std::optional<QJsonArray> ack = emitWithAck(ana, "chat:message", {sent});
        QVERIFY(ack);
        QCOMPARE(ack->size(), 1);
        QCOMPARE(ack->first().toObject().value("uid").toString(), uid);

        const std::optional<QJsonArray> answer = waitForEvent(ana, "chat:sended_message");
        QVERIFY(answer);
        QCOMPARE(answer->size(), 1);
        const QJsonObject answered = answer->first().toObject();
        QCOMPARE(answered.value("uid").toString(), uid);
        const QString serverId = answered.value("message").toObject().value("id").toString();
        QVERIFY(!serverId.isEmpty());
        // The two ids must differ: `uid` lets the sender find its own copy, while the service's id
        // is the one that recipients and REST use.
        QVERIFY(serverId != uid);
        const QString date = answered.value("message").toObject().value("date").toString();
        QVERIFY(QDateTime::fromString(date, Qt::ISODateWithMs).isValid());

        const std::optional<QJsonArray> delivered = waitForEvent(bruno, "chat:message");
        QVERIFY(delivered);
        QCOMPARE(delivered->size(), 1);
        // Compared as a whole, so an extra field fails as well as a missing one. Id and date come
        // from the sender's answer, which ties both sides to the same stored message.
        const QJsonObject expected{{"id", serverId},
                                   {"status", 0},
                                   {"content", "See you at nine"},
                                   {"type", type},
                                   {"conversation", conversation},
                                   {"creator", ana->id},
                                   {"date", date},
                                   {"updatedAt", QJsonValue::Null}};
        QCOMPARE(delivered->first().toObject(), expected);
        QVERIFY(messagesOf(bruno, conversation).contains(expected));

        // Without the drain a zero count would prove nothing, as a wrong delivery could still be
        // on its way. The sender gets the answer event but not a copy of the message.
        QVERIFY(drain(ana));
        QCOMPARE(ana->count("chat:message"), 0);
        QVERIFY(drain(diego));
        QCOMPARE(diego->count("chat:message"), 0);

        const QList<QJsonObject> received = liveLog("event");
        // The markers of the two drains do not count here, since they go from the service to the
        // client and this kind records what clients emit.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().value("name").toString(), QStringLiteral("chat:message"));
        QCOMPARE(received.first().value("args").toArray(), QJsonArray{sent});
        QCOMPARE(received.first().value("ack").toBool(), true);
        QCOMPARE(received.first().value("user").toString(), ana->id);
    }

    void resentMessageIsStoredOnce()
    {
        const QString conversation = seeded("friendships", 0);
        LiveUser *ana = connectAs("ana");
        LiveUser *bruno = connectAs("bruno");
        QVERIFY(ana && bruno);
        const QJsonObject sent = message(newMessageId(), conversation, "only once", 0);
        // Taken before sending, because the seeded conversation may already hold messages; the
        // final check is `before + 1` and not a fixed number.
        const int before = messagesOf(ana, conversation).size();

        QVERIFY(emitWithAck(ana, "chat:message", {sent}));
        // The same map with the same `id`, as a client would resend it after missing an answer.
        QVERIFY(emitWithAck(ana, "chat:message", {sent}));

        QVERIFY(drain(ana));
        QCOMPARE(ana->count("chat:sended_message"), 2);
        // These are the first two events ana received, ahead of the drain's marker. Their equality
        // means that the resend was answered with the first message's id and date, not with new
        // ones.
        QCOMPARE(ana->events.at(0).second, ana->events.at(1).second);
        QVERIFY(drain(bruno));
        QCOMPARE(bruno->count("chat:message"), 1);
        QCOMPARE(messagesOf(ana, conversation).size(), before + 1);
    }

    void badMessagesAreRefusedInTheAcknowledgement_data()
    {
        QTest::addColumn<QJsonArray>("arguments");
        QTest::addColumn<QString>("code");
        // Stands in for an id that the test looks up itself, because a data function runs before
        // `init` has reset the service.
        const QString friendship = QStringLiteral("{friendship}");
        QTest::newRow("not a map") << QJsonArray{"hello"} << "INVALID_MESSAGE";
        QTest::newRow("no argument") << QJsonArray{} << "INVALID_MESSAGE";
        QTest::newRow("no content") << QJsonArray{QJsonObject{
                                           {"id", "m1"}, {"conversation", friendship}, {"type", 0}}}
                                    << "INVALID_MESSAGE";
        QTest::newRow("empty id") << QJsonArray{message("", friendship, "hi", 0)} << "INVALID_MESSAGE";
        QTest::newRow("unknown type")
            << QJsonArray{message("m1", friendship, "hi", 7)} << "INVALID_MESSAGE_TYPE";
        // A digit in a string is refused just like an unknown number; the type has to be a JSON
        // number.
        QTest::newRow("type as text")
            << QJsonArray{QJsonObject{
                   {"id", "m1"}, {"conversation", friendship}, {"content", "hi"}, {"type", "0"}}}
            << "INVALID_MESSAGE_TYPE";
        QTest::newRow("another's conversation")
            << QJsonArray{message("m1", "{diego's match}", "hi", 2)} << "NOT_IN_CONVERSATION";
        // Gets the same code as a conversation of somebody else, so the answer does not tell
        // whether an id exists.
        QTest::newRow("no such conversation")
            << QJsonArray{message("m1", "0123456789abcdef01234567", "hi", 0)} << "NOT_IN_CONVERSATION";
    }

    void badMessagesAreRefusedInTheAcknowledgement()
    {
        QFETCH(QJsonArray, arguments);
        QFETCH(QString, code);
        const QString friendship = seeded("friendships", 0);
        // Diego owns the last seeded match, where ana does not play.
        const QJsonArray matches = m_server.data().value("matches").toArray();
        const QString diegosMatch = matches.last().toObject().value("_id").toString();
        // Fills in the placeholders. The plain string and the empty argument list hold no map and
        // go out unchanged, and an id that is no placeholder is kept as it is.
        if (!arguments.isEmpty() && arguments.first().isObject()) {
            QJsonObject payload = arguments.first().toObject();
            const QString placeholder = payload.value("conversation").toString();
            payload["conversation"] = placeholder == QLatin1String("{friendship}")      ? friendship
                                      : placeholder == QLatin1String("{diego's match}") ? diegosMatch
                                                                                        : placeholder;
            arguments[0] = payload;
        }
        LiveUser *ana = connectAs("ana");
        LiveUser *bruno = connectAs("bruno");
        QVERIFY(ana && bruno);
        const int before = messagesOf(ana, friendship).size();

        const std::optional<QJsonArray> ack = emitWithAck(ana, "chat:message", arguments);
        QVERIFY(ack);
        // The acknowledgement holds exactly one map with the error, so a client waiting for it
        // learns of the refusal without a separate event.
        QCOMPARE(*ack, (QJsonArray{QJsonObject{{"error", code}}}));

        QVERIFY(drain(ana));
        QCOMPARE(ana->count("chat:sended_message"), 0);
        QVERIFY(drain(bruno));
        QCOMPARE(bruno->count("chat:message"), 0);
        QCOMPARE(messagesOf(ana, friendship).size(), before);
    }

    void deletedNotificationLeavesTheData()
    {
        LiveUser *ana = connectAs("ana");
        // A second session of the same user, which has to hear about a deletion made in the first
        // one.
        LiveUser *anaElsewhere = connectAs("ana");
        QVERIFY(ana && anaElsewhere);
        const QJsonArray before = notificationsOf(ana);
        // At least two are needed, so that the list after the deletion still has an entry to show
        // that the others stayed.
        QVERIFY(before.size() > 1);
        const QString id = before.first().toObject().value("_id").toString();

        const std::optional<QJsonArray> ack = emitWithAck(ana, "notification:delete", {id});
        QVERIFY(ack);
        QCOMPARE(*ack, (QJsonArray{QJsonObject{{"deleted", id}}}));
        const QJsonArray after = notificationsOf(ana);
        QCOMPARE(after.size(), before.size() - 1);
        QVERIFY(!after.contains(before.first()));
        QCOMPARE(waitForEvent(anaElsewhere, "notification:deleted"), QJsonArray{id});

        // Deleting again is answered with an error and not with a second success.
        const std::optional<QJsonArray> again = emitWithAck(ana, "notification:delete", {id});
        QVERIFY(again);
        QCOMPARE(*again, (QJsonArray{QJsonObject{{"error", "NOTIFICATION_NOT_FOUND"}}}));
    }

    void anothersNotificationStays()
    {
        LiveUser *ana = connectAs("ana");
        LiveUser *bruno = connectAs("bruno");
        QVERIFY(ana && bruno);
        const QJsonArray before = notificationsOf(ana);
        const QString id = before.first().toObject().value("_id").toString();

        // Bruno gets the code of a missing notification, although this one exists and belongs to
        // ana.
        const std::optional<QJsonArray> ack = emitWithAck(bruno, "notification:delete", {id});
        QVERIFY(ack);
        QCOMPARE(*ack, (QJsonArray{QJsonObject{{"error", "NOTIFICATION_NOT_FOUND"}}}));
        QCOMPARE(notificationsOf(ana), before);
        QVERIFY(drain(ana));
        QCOMPARE(ana->count("notification:deleted"), 0);
    }

    void readingAllNotificationsMarksThemRead()
    {
        LiveUser *ana = connectAs("ana");
        QVERIFY(ana);
        // Sent without an acknowledgement, so the event awaited next is the sign that the service
        // has done the work and REST may be read.
        ana->client->emitEvent("user:read_all_notifications");
        QVERIFY(waitForEvent(ana, "user:read_notification"));
        for (const QJsonValue &notification : notificationsOf(ana))
            QCOMPARE(notification.toObject().value("read").toBool(), true);
    }

    void readStatusReachesTheAuthor()
    {
        const QString conversation = seeded("friendships", 0);
        LiveUser *ana = connectAs("ana");
        LiveUser *bruno = connectAs("bruno");
        QVERIFY(ana && bruno);
        QVERIFY(emitWithAck(ana, "chat:message", {message(newMessageId(), conversation, "read me", 0)}));
        const std::optional<QJsonArray> delivered = waitForEvent(bruno, "chat:message");
        QVERIFY(delivered);
        // The service's id as bruno received it; the sender's own id would not find the stored
        // message below.
        const QString id = delivered->first().toObject().value("id").toString();

        bruno->client->emitEvent("chat:update_recipient_status", {QJsonObject{{"id", id}, {"status", 2}}});

        // The update has no acknowledgement, so ana's event also serves as the signal that the new
        // status is stored.
        QCOMPARE(waitForEvent(ana, "chat:message_recipient_update"),
                 (QJsonArray{QJsonObject{{"id", id}, {"status", 2}}}));
        // Guards the loop: if the message were absent, the checks inside would never run and the
        // test would pass for nothing.
        bool found = false;
        for (const QJsonValue &stored : messagesOf(ana, conversation)) {
            if (stored.toObject().value("id").toString() != id)
                continue;
            found = true;
            QCOMPARE(stored.toObject().value("status").toInt(), 2);
            // A new message is delivered with a null `updatedAt`; the change of status must turn
            // it into a date text.
            QVERIFY(stored.toObject().value("updatedAt").isString());
        }
        QVERIFY(found);
    }

    void testRouteSendsServerEvents_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("anaReceives");
        QTest::addColumn<bool>("brunoReceives");
        QTest::newRow("one user") << "user" << true << false;
        QTest::newRow("one socket") << "socket" << false << true;
        QTest::newRow("everybody") << QString() << true << true;
    }

    void testRouteSendsServerEvents()
    {
        QFETCH(QString, target);
        QFETCH(bool, anaReceives);
        QFETCH(bool, brunoReceives);
        LiveUser *ana = connectAs("ana");
        LiveUser *bruno = connectAs("bruno");
        QVERIFY(ana && bruno);
        // A map and a number together show that several arguments of different types arrive in
        // order and unchanged.
        const QJsonArray arguments{QJsonObject{{"title", "GTA night"}, {"match", "m-1"}}, 7};
        QJsonObject request{{"event", "match:match_ready"}, {"args", arguments}};
        if (target == QLatin1String("user"))
            request["user"] = ana->id;
        else if (target == QLatin1String("socket"))
            request["socket"] = bruno->client->id();

        const QJsonObject reply = liveEmit(request);

        // The flags add up to the expected sockets: 1 + 0 = 1 for one user, 1 + 1 = 2 for
        // everybody.
        QCOMPARE(reply.value("sockets").toArray().size(), int(anaReceives) + int(brunoReceives));
        QVERIFY(!reply.contains("tag"));
        QVERIFY(drain(ana));
        QVERIFY(drain(bruno));
        // For a user who should get nothing both sides are `nullopt`, which is meaningful because
        // both sockets were drained first.
        QCOMPARE(ana->first("match:match_ready"), anaReceives ? std::optional(arguments) : std::nullopt);
        QCOMPARE(bruno->first("match:match_ready"), brunoReceives ? std::optional(arguments) : std::nullopt);
    }

    void testRouteCollectsAcknowledgements()
    {
        LiveUser *ana = connectAs("ana");
        QVERIFY(ana);
        // Registered before the event is sent. The handler answers with a text and the number of
        // arguments, so one map as argument gives the values `seen` and 1.
        ana->client->onWithReply("match:invitation",
                                 [](const QJsonArray &arguments, const SocketIoClient::Reply &reply) {
                                     reply({"seen", arguments.size()});
                                 });

        const QJsonObject reply = liveEmit({{"user", ana->id},
                                            {"event", "match:invitation"},
                                            {"args", QJsonArray{QJsonObject{{"name", "x"}}}},
                                            {"ack", true},
                                            {"tag", "inv-1"}});

        QCOMPARE(reply.value("tag").toString(), QStringLiteral("inv-1"));
        // The route's reply does not carry the client's answer, so the log is asked again until
        // the answer appears there.
        QVERIFY(QTest::qWaitFor([&] { return !liveLog("ack").isEmpty(); }, waitMs));
        const QJsonObject ack = liveLog("ack").first();
        QCOMPARE(ack.value("tag").toString(), QStringLiteral("inv-1"));
        QCOMPARE(ack.value("user").toString(), ana->id);
        QCOMPARE(ack.value("event").toString(), QStringLiteral("match:invitation"));
        QCOMPARE(ack.value("values").toArray(), (QJsonArray{"seen", 1}));
    }

    void serverSideDisconnections_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("transport");
        QTest::addColumn<QString>("reason");
        // The first two rows use the same route and differ in `transport`: one ends the Socket.IO
        // session, the other cuts the connection beneath it.
        QTest::newRow("namespace disconnect") << "/__test/live/disconnect" << false << "io server disconnect";
        QTest::newRow("dropped connection") << "/__test/live/disconnect" << true << "transport close";
        QTest::newRow("data reseeded") << "/__test/reset" << false << "io server disconnect";
    }

    void serverSideDisconnections()
    {
        QFETCH(QString, path);
        QFETCH(bool, transport);
        QFETCH(QString, reason);
        LiveUser *ana = connectAs("ana");
        QVERIFY(ana);
        // Attached before the route is called, because the signal may fire while that call is
        // still running the event loop.
        QSignalSpy disconnected(ana->client.get(), &SocketIoClient::disconnected);

        m_server.call("POST", path, QJsonObject{{"user", ana->id}, {"transport", transport}});

        // The loss may already arrive while the route's reply is awaited.
        QVERIFY(QTest::qWaitFor([&] { return !disconnected.isEmpty(); }, waitMs));
        QCOMPARE(disconnected.first().at(0).toString(), reason);
        // After a cut connection the client returns by itself; after a disconnect ordered by the
        // service it must stay down.
        if (transport)
            QVERIFY(QTest::qWaitFor([&] { return ana->client->isConnected(); }, waitMs));
        else
            QVERIFY(!ana->client->isActive());
    }

    void logIsCleared()
    {
        LiveUser *ana = connectAs("ana");
        QVERIFY(ana);
        // The id matches no notification, but the event is logged even though it is answered with
        // an error. Awaiting the acknowledgement makes sure that the service has received it.
        QVERIFY(emitWithAck(ana, "notification:delete", {"nothing"}));
        QVERIFY(!liveLog("event").isEmpty());
        m_server.call("DELETE", QStringLiteral("/__test/live/log"));
        // Reads the log without a filter, so ana's connect entry must have gone as well as the
        // event.
        QCOMPARE(m_server.call("GET", QStringLiteral("/__test/live/log")).toArray(), QJsonArray());
    }
};

// Runs on a `QCoreApplication`, which supplies the event loop the sockets need without a display.
QTEST_GUILESS_MAIN(TestDevserverLive)
#include "tst_devserver_live.moc"
