/*
 * Runs SocketIoClient over a real connection and checks both ends: the signals and callbacks on
 * the client, and the reports the peer gives of what it saw. Two peers are started once and serve
 * the whole run, while tests make their own clients and get a new logger from init. A test usually
 * builds its options, waits in connectClient for the handshake, and then uses the sid to pick its
 * own reports from those of other clients. The peers outlive the tests, so one that takes a peer
 * down has to bring it back, and cleanup steps in if it fails halfway.
 */
#include "core/debug_output.h"
#include "core/logger.h"
#include "live/socket_io_client.h"
#include "socket_io_peer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

using namespace std::chrono_literals;

namespace {

// Text that does not parse gives an empty array instead of an error, so a mistyped row would
// quietly repeat the case without arguments.
QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// The sid is captured by value because callers pass temporaries such as client.id(), while the
// matcher is used after this function has returned. A report without a sid reads as an empty
// string, so an empty sid would match those.
const SocketIoPeer::Match bySid(const QString &sid)
{
    return [sid](const QJsonObject &report) { return report.value(QStringLiteral("sid")).toString() == sid; };
}

} // namespace

// The client against the real socket.io server from npm.
class TestSocketIoClientServer : public QObject {
    Q_OBJECT

private:
    // Shared by the tests that need no special limits, and the one peer that a test takes down and
    // brings back.
    std::unique_ptr<SocketIoPeer> m_peer;
    // Pings every 200 ms, expects the pong within 400 ms, accepts frames of 1000 bytes.
    std::unique_ptr<SocketIoPeer> m_tightPeer;
    // Replaced before each test, so its history holds only what the current test caused.
    std::shared_ptr<Logger> m_logger;
    // The sink found at the start, kept so that cleanupTestCase can put it back.
    DebugOutput::Sink m_previousSink;

    SocketIoClientOptions optionsFor(const QUrl &url) const
    {
        SocketIoClientOptions options;
        options.url = url;
        options.auth = QJsonObject{{QStringLiteral("token"), QStringLiteral("session-token")}};
        // A null value is the hard case: QNetworkRequest would drop it.
        options.extraHeaders = {{"fcm_token", QByteArray()}, {"x-client", "desktop"}};
        // With delays this short, several attempts can fail within about a second, and a wait of
        // 600 ms is enough to show that no attempt was scheduled.
        options.reconnectionDelay = 50ms;
        options.reconnectionDelayMax = 200ms;
        options.timeout = 5000ms;
        return options;
    }

    // Connects a client and returns the server's connection report.
    QJsonObject connectClient(SocketIoClient &client, SocketIoPeer &peer)
    {
        // qWaitFor runs the event loop, without which the client could not finish its handshake.
        // An empty object means that the client did not connect in time, so callers check isEmpty
        // before they read any field. The id is read only after the wait, since the server assigns
        // it with the connection and a reconnect brings a new one.
        if (!QTest::qWaitFor([&] { return client.isConnected(); }, 10000))
            return {};
        return peer.take(QStringLiteral("connection"), bySid(client.id()));
    }

private slots:
    void initTestCase()
    {
        m_previousSink = DebugOutput::setSink([](const QString &) {});
        m_peer = std::make_unique<SocketIoPeer>();
        // A failed check in initTestCase makes Qt Test skip the test functions, so they can use
        // both peers without testing for null.
        QVERIFY2(m_peer->start(),
                 "the socket.io peer did not start (is tests/peers/node_modules installed?)");
        m_tightPeer = std::make_unique<SocketIoPeer>(
            QStringList{"--ping-interval", "200", "--ping-timeout", "400", "--max-payload", "1000"});
        QVERIFY(m_tightPeer->start());
    }

    void cleanupTestCase()
    {
        // The peers go before the sink is restored, so anything written during their shutdown is
        // still dropped.
        m_peer.reset();
        m_tightPeer.reset();
        DebugOutput::setSink(m_previousSink);
    }

    // Qt Test calls this before each test function and again for each data row, so counts taken
    // from the log start at zero.
    void init() { m_logger = std::make_shared<Logger>(QStringLiteral("test")); }

    // A failed check must not leave the shared server down for the next test.
    void cleanup()
    {
        // Only m_peer is checked, as no test takes the tight peer down.
        if (!m_peer->isUp())
            QVERIFY(m_peer->comeBack());
    }

    // Follows one connection from the options to the server: auth object, headers, query, and an
    // event emitted before there was any link.
    void handshakeCarriesAuthHeadersAndEarlyEmits()
    {
        SocketIoClient client(optionsFor(m_peer->url()), m_logger);
        // The event loop has not run since the constructor, so there is no connection yet and the
        // client has to hold this event back until there is one.
        client.emitEvent(QStringLiteral("before connecting"), {1});
        const QJsonObject connection = connectClient(client, *m_peer);
        QVERIFY(!connection.isEmpty());

        QCOMPARE(connection.value("auth").toObject(), (QJsonObject{{"token", "session-token"}}));
        const QJsonObject headers = connection.value("headers").toObject();
        // A missing header would also read as an empty string below, so its presence is checked
        // separately.
        QVERIFY(headers.contains("fcm_token"));
        QCOMPARE(headers.value("fcm_token").toString(), QString(""));
        QCOMPARE(headers.value("x-client").toString(), QStringLiteral("desktop"));
        const QJsonObject query = connection.value("query").toObject();
        // EIO is the Engine.IO protocol revision. Asking for websocket in the first request means
        // that there is no polling phase to upgrade from.
        QCOMPARE(query.value("EIO").toString(), QStringLiteral("4"));
        QCOMPARE(query.value("transport").toString(), QStringLiteral("websocket"));

        const QJsonObject early = m_peer->take("client_event", bySid(client.id()));
        QCOMPARE(early.value("name").toString(), QStringLiteral("before connecting"));
        QCOMPARE(early.value("args").toArray(), QJsonArray{1});
    }

    void headersThatWouldBreakTheRequestAreLeftOut()
    {
        SocketIoClientOptions options = optionsFor(m_peer->url());
        // Written out as it stands, the line break in this value would start a second header,
        // x-injected. The next entry has a space in its name, which HTTP does not allow. Both
        // entries have to go as a whole, while the valid headers beside them stay.
        options.extraHeaders.append(std::pair<QByteArray, QByteArray>("x-smuggled", "a\r\nx-injected: 1"));
        options.extraHeaders.append(std::pair<QByteArray, QByteArray>("bad name", "b"));
        SocketIoClient client(options, m_logger);
        const QJsonObject connection = connectClient(client, *m_peer);
        QVERIFY(!connection.isEmpty());
        const QJsonObject headers = connection.value("headers").toObject();
        QVERIFY(!headers.contains("x-injected"));
        QVERIFY(!headers.contains("x-smuggled"));
        QVERIFY(!headers.contains("bad name"));
        QCOMPARE(headers.value("x-client").toString(), QStringLiteral("desktop"));
        QVERIFY(headers.contains("fcm_token"));
        // One error for each header left out, x-smuggled and the bad name, makes 2. The null
        // fcm_token is valid and must not add a third.
        const auto errors =
            std::count_if(m_logger->history().cbegin(), m_logger->history().cend(),
                          [](const LogEntry &entry) { return entry.level == LogLevel::error; });
        QCOMPARE(errors, 2);
    }

    // Equal options and an equal address must still give two links. Both clients are alive when
    // the ids are compared, so neither can have taken over the other's connection.
    void everyClientIsItsOwnConnection()
    {
        SocketIoClient first(optionsFor(m_peer->url()), m_logger);
        SocketIoClient second(optionsFor(m_peer->url()), m_logger);
        QVERIFY(!connectClient(first, *m_peer).isEmpty());
        QVERIFY(!connectClient(second, *m_peer).isEmpty());
        QVERIFY(first.id() != second.id());
    }

    // The rows for three tests: events in both directions and acknowledgements. Each row is the
    // full argument list, so "none" means no arguments rather than one empty one.
    void argumentShapes_data()
    {
        QTest::addColumn<QJsonArray>("arguments");

        QTest::newRow("none") << QJsonArray();
        QTest::newRow("one text") << jsonArray(R"(["room-1"])");
        // In UTF-8 é takes two bytes and ✓ three, so a wrong encoding or a mix-up of characters
        // and bytes would show in this row.
        QTest::newRow("one map") << jsonArray(
            R"([{"id":"m1","content":"héllo ✓","type":0,"nested":{"a":[1,2]}}])");
        // Eight arguments. The inner list [3,[4]] counts as one of them and must not be spread
        // into the outer list.
        QTest::newRow("several of every kind")
            << jsonArray(R"([1,-2.5,"two",true,false,null,[3,[4]],{"five":5}])");
        // This is 2^53 - 1, the end of the range in which a JavaScript number holds every integer
        // exactly, so it must come back from the peer unrounded.
        QTest::newRow("large integer") << jsonArray("[9007199254740991]");
    }

    // Qt Test finds rows by the test's name plus _data, so each test that shares the table needs a
    // forwarding slot like this one.
    void serverEventsReachTheClient_data() { argumentShapes_data(); }

    void serverEventsReachTheClient()
    {
        QFETCH(QJsonArray, arguments);

        SocketIoClient client(optionsFor(m_peer->url()), m_logger);
        QList<QJsonArray> handled;
        // The handler is registered before the connection is up. It and the eventReceived signal
        // are separate ways out of the client, and one event must reach both exactly once.
        client.on(QStringLiteral("chat:message"), [&](const QJsonArray &received) { handled << received; });
        QSignalSpy events(&client, &SocketIoClient::eventReceived);
        QVERIFY(!connectClient(client, *m_peer).isEmpty());

        m_peer->emitTo(client.id(), QStringLiteral("chat:message"), arguments);
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(handled.first(), arguments);
        // There is no wait here, so the signal has to be out by the time the handler's call has
        // been noticed.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().at(0).toString(), QStringLiteral("chat:message"));
        QCOMPARE(events.first().at(1).toJsonArray(), arguments);
    }

    void clientEventsReachTheServer_data() { argumentShapes_data(); }

    void clientEventsReachTheServer()
    {
        QFETCH(QJsonArray, arguments);

        SocketIoClient client(optionsFor(m_peer->url()), m_logger);
        QVERIFY(!connectClient(client, *m_peer).isEmpty());
        client.emitEvent(QStringLiteral("chat:init_chat"), arguments);
        const QJsonObject received = m_peer->take("client_event", bySid(client.id()));
        QCOMPARE(received.value("name").toString(), QStringLiteral("chat:init_chat"));
        QCOMPARE(received.value("args").toArray(), arguments);
        // The emit had no callback, so the server must not be asked for an acknowledgement.
        QCOMPARE(received.value("ack").toBool(), false);
    }

    void serverAcknowledgementsReachTheCallbackOnce_data() { argumentShapes_data(); }

    void serverAcknowledgementsReachTheCallbackOnce()
    {
        QFETCH(QJsonArray, arguments);

        SocketIoClient client(optionsFor(m_peer->url()), m_logger);
        QVERIFY(!connectClient(client, *m_peer).isEmpty());
        // A list rather than a single value, so that a second call of the callback would show in
        // its size.
        QList<QJsonArray> acknowledged;
        // The peer acknowledges with the arguments it received.
        client.emitEvent(QStringLiteral("notification:delete"), arguments,
                         [&](const QJsonArray &values) { acknowledged << values; });
        QCOMPARE(m_peer->take("client_event", bySid(client.id())).value("ack").toBool(), true);
        QTRY_COMPARE(acknowledged.size(), 1);
        QCOMPARE(acknowledged.first(), arguments);
    }

    void clientAnswersServerAcknowledgements()
    {
        SocketIoClient client(optionsFor(m_peer->url()), m_logger);
        // The answer includes the number of arguments, 2 for {1, 2}, so the acknowledgement also
        // proves that they reached the handler.
        client.onWithReply(QStringLiteral("question"),
                           [](const QJsonArray &arguments, const SocketIoClient::Reply &reply) {
                               reply({QStringLiteral("answer"), arguments.size(), QJsonObject{{"ok", true}}});
                           });
        QVERIFY(!connectClient(client, *m_peer).isEmpty());
        // The tag ties this emit to its acknowledgement, which is looked up by "q1" instead of by
        // sid.
        m_peer->emitTo(client.id(), QStringLiteral("question"), {1, 2}, QStringLiteral("q1"));
        const QJsonObject ack = m_peer->take("ack", [](const QJsonObject &report) {
            return report.value("tag").toString() == QLatin1String("q1");
        });
        QCOMPARE(ack.value("values").toArray(), jsonArray(R"(["answer",2,{"ok":true}])"));
    }

    // Takes the server down, emits while there is no link, and brings the server back. The events
    // must wait through the failed attempts and then arrive in the order of the calls, with the
    // acknowledgement callback still attached.
    void emitsQueuedWhileTheServerIsDownLeaveInOrderFirst()
    {
        SocketIoClient client(optionsFor(m_peer->url()), m_logger);
        QVERIFY(!connectClient(client, *m_peer).isEmpty());
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        // Recording begins before the server goes down, so the first entry is attempt 1, which the
        // last two checks rely on.
        QList<std::pair<int, int>> delays;
        connect(&client, &SocketIoClient::reconnectScheduled, this, [&](int attempt, int delayMs) {
            delays.append({attempt, delayMs});
        });

        QVERIFY(m_peer->goDown());
        QTRY_COMPARE(disconnected.size(), 1);
        QCOMPARE(disconnected.first().at(0).toString(), QStringLiteral("transport close"));
        QVERIFY(!client.isConnected());

        int acknowledged = 0;
        client.emitEvent(QStringLiteral("queued"), {1});
        client.emitEvent(QStringLiteral("queued"), {2}, [&](const QJsonArray &) { ++acknowledged; });
        client.emitEvent(QStringLiteral("queued"), {3});
        // Connected after the first handshake, so this listener fires only for the reconnect. Its
        // event must come last: the client has to send its queue before the listeners of connected
        // can emit, or this event would overtake the queued ones.
        connect(&client, &SocketIoClient::connected, this,
                [&] { client.emitEvent(QStringLiteral("from the connect listener")); });

        // Let several attempts fail against the closed port before coming back.
        QTRY_VERIFY_WITH_TIMEOUT(delays.size() >= 4, 10000);
        QVERIFY(m_peer->comeBack());
        QVERIFY(!connectClient(client, *m_peer).isEmpty());

        QStringList received;
        // Three queued events and the one from the listener make four. Each take yields the next
        // report for the new sid, so the list keeps the order in which the server got them.
        for (int i = 0; i < 4; ++i) {
            const QJsonObject event = m_peer->take("client_event", bySid(client.id()));
            const QJsonDocument args(event.value("args").toArray());
            received << event.value("name").toString() +
                            QString::fromUtf8(args.toJson(QJsonDocument::Compact));
        }
        QCOMPARE(received,
                 (QStringList{"queued[1]", "queued[2]", "queued[3]", "from the connect listener[]"}));
        QTRY_COMPARE(acknowledged, 1);

        // Attempt n waits 50 ms * 2^(n-1), moved by up to half of that, at most 200 ms.
        for (const auto &[attempt, delay] : std::as_const(delays)) {
            // Attempt 1 may wait 25 to 75 ms and attempt 3 from 100 to 200 ms. From attempt 4 on,
            // half of the nominal 400 ms already meets the cap, so both bounds are 200 and the
            // delay must be exactly that.
            const double nominal = 50.0 * std::pow(2.0, attempt - 1);
            QVERIFY2(delay >= std::min(nominal * 0.5, 200.0) && delay <= std::min(nominal * 1.5, 200.0),
                     qPrintable(QStringLiteral("attempt %1 waited %2 ms").arg(attempt).arg(delay)));
        }
        QCOMPARE(delays.first().first, 1);
        QCOMPARE(delays.at(1).first, 2);
    }

    void heartbeatLossIsDetected()
    {
        SocketIoClient client(optionsFor(m_tightPeer->url()), m_logger);
        QVERIFY(!connectClient(client, *m_tightPeer).isEmpty());
        const QString firstSid = client.id();
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QSignalSpy scheduled(&client, &SocketIoClient::reconnectScheduled);

        // The client answers the server's pings: the server hears the pongs and keeps the link.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!m_tightPeer->take("heartbeat", bySid(firstSid)).isEmpty());
        QVERIFY(client.isConnected());
        QCOMPARE(client.id(), firstSid);

        m_tightPeer->silence(firstSid);
        // The reason shows that the client gave up by its own clock and not on a close from the
        // server. An Engine.IO client allows the ping interval plus the timeout, here 200 + 400 =
        // 600 ms, which is well within this wait.
        QVERIFY(disconnected.wait(5000));
        QCOMPARE(disconnected.first().at(0).toString(), QStringLiteral("ping timeout"));
        // QSignalSpy::wait only notices signals that come after the call. The retry may already
        // have been scheduled, so the count is looked at first.
        QVERIFY(scheduled.size() == 1 || scheduled.wait());
        QCOMPARE(scheduled.first().at(0).toInt(), 1);
        // The silence was set for the old sid only, so the new connection gets its pings again.
        QVERIFY(!connectClient(client, *m_tightPeer).isEmpty());
        QVERIFY(client.id() != firstSid);
    }

    // 3,000 events at once, each costing the client a millisecond of work:
    // the pings that the server sends behind them are answered all the same,
    // so the link lives through the burst, and the events arrive in order.
    void pingsAreAnsweredWhileABurstIsHandled()
    {
        constexpr int burst = 3000;
        SocketIoClient client(optionsFor(m_tightPeer->url()), m_logger);
        QVERIFY(!connectClient(client, *m_tightPeer).isEmpty());
        const QString sid = client.id();
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QList<int> arrived;
        client.on(QStringLiteral("tick"), [&](const QJsonArray &arguments) {
            arrived << arguments.first().toInt();
            // The sleep blocks the thread that runs the handler, so the burst takes at least 3 s.
            // If the client handled it in one go, its pongs would be held back far beyond the 400
            // ms that the server allows. It has to answer pings between the events.
            QThread::msleep(1);
        });
        // Counts with seen instead of take, so that the reports stay in place and totals from
        // different moments can be compared.
        const auto heartbeats = [&] {
            const QList<QJsonObject> seen = m_tightPeer->seen(QStringLiteral("heartbeat"));
            return std::count_if(seen.cbegin(), seen.cend(), bySid(sid));
        };
        const qsizetype heartbeatsBefore = heartbeats();
        m_tightPeer->command({{"cmd", "burst"}, {"sid", sid}, {"name", "tick"}, {"count", burst}});
        // A disconnect also ends the wait, so a lost link fails at the next check and not after a
        // minute.
        QVERIFY(QTest::qWaitFor([&] { return arrived.size() == burst || !disconnected.isEmpty(); }, 60000));
        QCOMPARE(disconnected.size(), 0);
        QVERIFY2(heartbeats() > heartbeatsBefore, "no pong reached the server during the burst");
        // The events are numbered from 0, so the list must be 0 to 2999. One comparison covers
        // lost, doubled and swapped events.
        QList<int> expected(burst);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(arrived, expected);
        // The server still hears the client after the burst.
        const qsizetype heartbeatsAfter = heartbeats();
        QVERIFY(QTest::qWaitFor([&] { return heartbeats() > heartbeatsAfter; }, 10000));
        QCOMPARE(disconnected.size(), 0);
        // The same sid as at the start rules out a reconnect in the meantime.
        QCOMPARE(client.id(), sid);
    }

    void oversizedEmitIsNotSent()
    {
        SocketIoClient client(optionsFor(m_tightPeer->url()), m_logger);
        QVERIFY(!connectClient(client, *m_tightPeer).isEmpty());
        QSignalSpy failures(&client, &SocketIoClient::emitFailed);
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);

        // 2,000 characters are over the 1,000 bytes that the peer accepts. The client has to
        // refuse the event itself, as a frame over the limit would make the server close the link.
        // The failure is checked without a wait, so it must be signalled within the call.
        client.emitEvent(QStringLiteral("too big"), {QString(2000, u'x')});
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().at(1).toString(), QStringLiteral("payload too large"));
        client.emitEvent(QStringLiteral("small"), {QStringLiteral("ok")});
        // The first event the server reports for this client is the small one, so nothing of the
        // large one went out before it.
        const QJsonObject received = m_tightPeer->take("client_event", bySid(client.id()));
        QCOMPARE(received.value("name").toString(), QStringLiteral("small"));
        QVERIFY(client.isConnected());
        QCOMPARE(disconnected.size(), 0);
    }

    // When the server ends the connection on purpose, the client goes inactive and does not retry.
    // Only a call of connectToServer brings it back, and then with a new sid.
    void serverDisconnectDoesNotReconnect()
    {
        SocketIoClient client(optionsFor(m_peer->url()), m_logger);
        QVERIFY(!connectClient(client, *m_peer).isEmpty());
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QSignalSpy scheduled(&client, &SocketIoClient::reconnectScheduled);
        const QString sid = client.id();

        m_peer->disconnectClient(sid);
        QVERIFY(disconnected.wait());
        QCOMPARE(disconnected.first().at(0).toString(), QStringLiteral("io server disconnect"));
        QVERIFY(!client.isActive());
        QCOMPARE(m_peer->take("disconnect", bySid(sid)).value("reason").toString(),
                 QStringLiteral("server namespace disconnect"));

        // Longer than any reconnection delay of these options.
        QTest::qWait(600);
        QCOMPARE(scheduled.size(), 0);
        QVERIFY(!client.isConnected());

        client.connectToServer();
        QVERIFY(!connectClient(client, *m_peer).isEmpty());
        QVERIFY(client.id() != sid);
    }

    void clientDisconnectTellsTheServer()
    {
        SocketIoClient client(optionsFor(m_peer->url()), m_logger);
        QVERIFY(!connectClient(client, *m_peer).isEmpty());
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QSignalSpy scheduled(&client, &SocketIoClient::reconnectScheduled);
        // Kept now because the id is empty after the disconnect, while the server's report is
        // still found by the old one.
        const QString sid = client.id();

        client.disconnectFromServer();
        // Checked without a wait: disconnected has to be emitted inside disconnectFromServer.
        QCOMPARE(disconnected.size(), 1);
        QCOMPARE(disconnected.first().at(0).toString(), QStringLiteral("io client disconnect"));
        QVERIFY(!client.isActive());
        QVERIFY(client.id().isEmpty());
        QCOMPARE(m_peer->take("disconnect", bySid(sid)).value("reason").toString(),
                 QStringLiteral("client namespace disconnect"));
        QCOMPARE(scheduled.size(), 0);
    }

    void refusedConnectionReportsTheServersErrorAndStops()
    {
        SocketIoClientOptions options = optionsFor(m_peer->url());
        options.auth = QJsonObject{{QStringLiteral("token"), QStringLiteral("refused")}};
        SocketIoClient client(options, m_logger);
        // The spies come after the constructor, yet miss nothing: the server's answer can only be
        // handled once the event loop runs, which first happens in errors.wait().
        QSignalSpy errors(&client, &SocketIoClient::connectError);
        QSignalSpy scheduled(&client, &SocketIoClient::reconnectScheduled);
        QVERIFY(errors.wait());
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("not authorised"));
        QCOMPARE(errors.first().at(1).value<QJsonValue>(), QJsonValue(QJsonObject{{"code", "REFUSED"}}));
        QVERIFY(!client.isActive());
        // Longer than the 200 ms cap on delays, so a count of zero means that a refusal is final
        // and not just slow to be retried.
        QTest::qWait(600);
        QCOMPARE(scheduled.size(), 0);
    }
};

// Runs the tests under a QCoreApplication, which gives the sockets and timers an event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestSocketIoClientServer)
#include "tst_socket_io_client_server.moc"
