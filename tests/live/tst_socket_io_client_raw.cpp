/*
 * Drives SocketIoClient through a scripted WebSocket peer, so that each test decides exactly which
 * frames the client gets and when. A typical test listens, builds a client that connects by
 * itself, completes the handshake with acceptClient and then sends raw text frames. Tests of the
 * handshake take the bare socket instead and send the open packet, or a broken one, themselves.
 * Connections are numbered from 0, so a link numbered 1 proves a reconnection. As frames on one
 * link keep their order, a harmless event or marker sent last shows that everything before it has
 * been handled.
 */
#include "core/debug_output.h"
#include "core/logger.h"
#include "live/engine_io_connection.h"
#include "live/socket_io_client.h"
#include "raw_engine_peer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <numeric>

using namespace std::chrono_literals;

// The client against a hand-driven server that sends what a real one never
// would: broken frames, no heartbeat, an unreadable handshake.
class TestSocketIoClientRaw : public QObject {
    Q_OBJECT

private:
    // Replaced before each test and each data row, so its history holds only what the current one
    // logged.
    std::shared_ptr<Logger> m_logger;
    DebugOutput::Sink m_previousSink;

    SocketIoClientOptions optionsFor(const QUrl &url) const
    {
        SocketIoClientOptions options;
        options.url = url;
        options.auth = QJsonObject{{QStringLiteral("token"), QStringLiteral("t")}};
        // Short delays keep the reconnections quick, while the timeout is long enough that other
        // failures are seen first. The test of the timeout itself lowers it.
        options.reconnectionDelay = 20ms;
        options.reconnectionDelayMax = 50ms;
        options.timeout = 3000ms;
        return options;
    }

    bool hasWarningContaining(const QString &text) const
    {
        for (const LogEntry &entry : m_logger->history()) {
            if (entry.level >= LogLevel::warning && entry.message.contains(text))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        // Silences the debug output these tests provoke; the previous sink is kept and put back
        // after the last test.
        m_previousSink = DebugOutput::setSink([](const QString &) {});
    }

    void cleanupTestCase() { DebugOutput::setSink(m_previousSink); }

    void init() { m_logger = std::make_shared<Logger>(QStringLiteral("test")); }

    void sendsTheNamespaceConnectWithTheAuthObject_data()
    {
        QTest::addColumn<std::optional<QJsonObject>>("auth");
        QTest::addColumn<QString>("expected");

        QTest::newRow("with auth") << std::optional<QJsonObject>(QJsonObject{{"token", "secret"}})
                                   << R"(40{"token":"secret"})";
        // A null token is still sent as an object with null in it, whereas a missing auth object
        // leaves the bare "40": digit 4 for an Engine.IO message, digit 0 for a Socket.IO connect.
        QTest::newRow("with null token")
            << std::optional<QJsonObject>(QJsonObject{{"token", QJsonValue()}}) << R"(40{"token":null})";
        QTest::newRow("without auth") << std::optional<QJsonObject>() << "40";
    }

    void sendsTheNamespaceConnectWithTheAuthObject()
    {
        QFETCH(std::optional<QJsonObject>, auth);
        QFETCH(QString, expected);

        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClientOptions options = optionsFor(peer.url());
        options.auth = auth;
        SocketIoClient client(options, m_logger);
        QWebSocket *socket = peer.waitForConnection(0);
        QVERIFY(socket);
        QCOMPARE(socket->requestUrl().path(), QStringLiteral("/socket.io/"));
        // The client opens the WebSocket directly, with protocol version 4 and no polling request
        // before it.
        QCOMPARE(socket->requestUrl().query(), QStringLiteral("EIO=4&transport=websocket"));
        socket->sendTextMessage(RawEnginePeer::openPacket());
        // The second argument is the prefix to wait for; the whole frame is then compared, so
        // extra content would fail too.
        QCOMPARE(peer.waitForFrame(0, QStringLiteral("4")), expected);
    }

    void survivesMalformedFrames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("binary");

        // The frames cover both protocol layers: empty or unknown packet types, cut-off or invalid
        // JSON, events without a usable name, and an acknowledgement without an id or with one
        // nobody waits for. Others are well formed but out of place, such as another namespace, a
        // second connect or open packet, or a binary event whose attachment never follows.
        const QStringList frames{
            "",
            "x",
            "9",
            "4",
            "4x",
            "42",
            "42[",
            R"(42{})",
            "42[]",
            "42[1]",
            R"(42["connect"])",
            R"(42["a"]])",
            "43[1]",
            R"(4399["late"])",
            "44",
            R"(4{"message":1})",
            R"(451-["up",{"_placeholder":true,"num":0}])",
            R"(42/other,["elsewhere"])",
            R"(40{"sid":"again"})",
            "40{}",
            RawEnginePeer::openPacket(),
            "3",
            "5",
            "6",
        };
        for (const QString &frame : frames)
            QTest::newRow(qPrintable(frame.isEmpty() ? QStringLiteral("(empty)") : frame)) << frame << false;
        // The frame column is unused here; the flag selects the binary message instead.
        QTest::newRow("binary frame") << QString() << true;
    }

    void survivesMalformedFrames()
    {
        QFETCH(QString, frame);
        QFETCH(bool, binary);

        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        // The spies are attached before the peer accepts, so that no signal of the handshake is
        // missed.
        QSignalSpy connected(&client, &SocketIoClient::connected);
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QSignalSpy events(&client, &SocketIoClient::eventReceived);
        QVERIFY(peer.acceptClient(0));
        QVERIFY(connected.wait());

        QWebSocket *socket = peer.waitForConnection(0);
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end.
        if (binary)
            socket->sendBinaryMessage(QByteArray("\x04\x00\xff", 3));
        else
            socket->sendTextMessage(frame);
        // Sent right behind the bad frame. Exactly one event, and this one, shows that the bad
        // frame produced none and did not stop the reading.
        socket->sendTextMessage(QStringLiteral(R"(42["after",1])"));

        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.first().at(0).toString(), QStringLiteral("after"));
        QCOMPARE(events.first().at(1).toJsonArray(), QJsonArray{1});
        QVERIFY(client.isConnected());
        QCOMPARE(disconnected.size(), 0);
        // A count of 1 also rules out a quick drop and reconnect.
        QCOMPARE(peer.connectionCount(), 1);
    }

    void malformedFramesAreLogged()
    {
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        QSignalSpy events(&client, &SocketIoClient::eventReceived);
        QVERIFY(peer.acceptClient(0));
        QTRY_VERIFY(client.isConnected());
        QWebSocket *socket = peer.waitForConnection(0);
        socket->sendTextMessage(QStringLiteral("9"));
        socket->sendTextMessage(QStringLiteral("42[1]"));
        socket->sendTextMessage(QStringLiteral(R"(42["after"])"));
        // Once "after" has arrived, both bad frames have been handled and the log can be read
        // without further waiting.
        QVERIFY(events.wait());
        QVERIFY(hasWarningContaining(QStringLiteral("unknown packet type")));
        QVERIFY(hasWarningContaining(QStringLiteral("invalid payload")));
    }

    void answersPingsWithPongs()
    {
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        QVERIFY(peer.acceptClient(0));
        QTRY_VERIFY(client.isConnected());
        QWebSocket *socket = peer.waitForConnection(0);
        socket->sendTextMessage(QStringLiteral("2"));
        QCOMPARE(peer.waitForFrame(0, QStringLiteral("3")), QStringLiteral("3"));
        // In version 4 of the protocol the server sends the pings, so the client must answer with
        // "3" and never send a "2" of its own.
        QVERIFY(!peer.received(0).contains(QStringLiteral("2")));
    }

    // A thousand events that one read brings, then the end of the link: the
    // client hands them out over several turns of the event loop, in order,
    // and reports the loss only after the last of them.
    void aBurstArrivesInOrderOverSeveralTurnsBeforeTheLinkEnds_data()
    {
        QTest::addColumn<bool>("closePacket");

        QTest::newRow("close packet") << true;
        QTest::newRow("transport closed") << false;
    }

    void aBurstArrivesInOrderOverSeveralTurnsBeforeTheLinkEnds()
    {
        QFETCH(bool, closePacket);
        constexpr int burst = 1000;
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClientOptions options = optionsFor(peer.url());
        // Without reconnection the loss is final and no new link disturbs the counts.
        options.reconnection = false;
        SocketIoClient client(options, m_logger);
        QVERIFY(peer.acceptClient(0));
        QTRY_VERIFY(client.isConnected());
        QList<int> arrived;
        // Stays at -1 if the timer below never fires, which the last check would report.
        qsizetype arrivedInTheFirstTurn = -1;
        client.on(QStringLiteral("n"), [&](const QJsonArray &arguments) {
            // Runs for the first event only, as the list is still empty then. The zero timer fires
            // when control is back in the event loop, so it notes how many events the first turn
            // delivered.
            if (arrived.isEmpty())
                QTimer::singleShot(0, &client, [&] { arrivedInTheFirstTurn = arrived.size(); });
            arrived << arguments.first().toInt();
        });
        qsizetype arrivedAtTheLoss = -1;
        // Notes how many events were out when the loss was reported; any number below 1000 would
        // mean that some were overtaken or dropped.
        connect(&client, &SocketIoClient::disconnected, &client, [&] { arrivedAtTheLoss = arrived.size(); });

        QWebSocket *socket = peer.waitForConnection(0);
        for (int n = 0; n < burst; ++n)
            socket->sendTextMessage(QStringLiteral(R"(42["n",%1])").arg(n));
        // "1" is the Engine.IO close packet, an end announced within the protocol; the other row
        // closes the WebSocket underneath.
        if (closePacket)
            socket->sendTextMessage(QStringLiteral("1"));
        else
            socket->close();
        // Zero counts as a loss as well, so a loss reported before any event ends the wait and
        // fails the next comparison instead of timing out.
        QTRY_VERIFY(arrivedAtTheLoss >= 0);

        QCOMPARE(arrivedAtTheLoss, burst);
        QList<int> expected(burst);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(arrived, expected);
        // A value of 1000 would mean that the whole burst was handed out in one turn, blocking the
        // event loop meanwhile.
        QVERIFY2(arrivedInTheFirstTurn > 0 && arrivedInTheFirstTurn < burst,
                 qPrintable(QString::number(arrivedInTheFirstTurn)));
    }

    void declaresASilentServerDead()
    {
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QSignalSpy scheduled(&client, &SocketIoClient::reconnectScheduled);
        // The open packet announces a heartbeat of 100 and 100 ms, and the peer then sends no
        // ping, so the client gives up after roughly their sum, 200 ms.
        QVERIFY(peer.acceptClient(0, RawEnginePeer::openPacket(100, 100)));
        QVERIFY(disconnected.wait());
        QCOMPARE(disconnected.first().at(0).toString(), QStringLiteral("ping timeout"));
        // The signal may already have come during the previous wait; waiting regardless would then
        // look for a second one.
        QVERIFY(scheduled.size() == 1 || scheduled.wait());
        QVERIFY(peer.waitForConnection(1));
    }

    void unreadableOpenPacketFailsTheAttempt_data()
    {
        QTest::addColumn<QString>("open");

        QTest::newRow("no payload") << "0";
        QTest::newRow("empty object") << "0{}";
        QTest::newRow("list") << "0[1]";
        QTest::newRow("no heartbeat") << R"(0{"sid":"a"})";
        // Numbers written as strings are refused, not converted.
        QTest::newRow("heartbeat as text") << R"(0{"sid":"a","pingInterval":"1","pingTimeout":"1"})";
    }

    void unreadableOpenPacketFailsTheAttempt()
    {
        QFETCH(QString, open);

        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        QSignalSpy errors(&client, &SocketIoClient::connectError);
        QWebSocket *socket = peer.waitForConnection(0);
        QVERIFY(socket);
        // Takes the place of a proper open packet, so the attempt fails before any namespace
        // connect.
        socket->sendTextMessage(open);
        QVERIFY(errors.wait());
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("parse error"));
        // A proper handshake on the second connection shows that a parse error ends only this
        // attempt, not the client.
        QVERIFY(peer.acceptClient(1));
        QTRY_VERIFY(client.isConnected());
    }

    void namespaceThatNeverAnswersTimesOut()
    {
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClientOptions options = optionsFor(peer.url());
        options.timeout = 300ms;
        SocketIoClient client(options, m_logger);
        QSignalSpy errors(&client, &SocketIoClient::connectError);
        QWebSocket *socket = peer.waitForConnection(0);
        QVERIFY(socket);
        // The transport opens normally, but the "40" of the client is never answered, so the
        // timeout has to cover the namespace connect as well.
        socket->sendTextMessage(RawEnginePeer::openPacket());
        QVERIFY(errors.wait());
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("timeout"));
        QVERIFY(peer.waitForConnection(1));
    }

    void givesUpWhenTheAttemptsRunOut()
    {
        // Listening on port 0 gets a free port from the system. Closing the server again leaves an
        // address where connections are refused. The port is read before the close, since a closed
        // server reports 0.
        QTcpServer placeholder;
        QVERIFY(placeholder.listen(QHostAddress::LocalHost, 0));
        const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(placeholder.serverPort()));
        placeholder.close();

        SocketIoClientOptions options = optionsFor(url);
        options.reconnectionAttempts = 2;
        SocketIoClient client(options, m_logger);
        QSignalSpy errors(&client, &SocketIoClient::connectError);
        QSignalSpy scheduled(&client, &SocketIoClient::reconnectScheduled);
        QSignalSpy failed(&client, &SocketIoClient::reconnectFailed);
        QVERIFY(failed.wait());
        // The first attempt and two retries make three errors, but only the retries are scheduled,
        // numbered 1 and 2.
        QCOMPARE(errors.size(), 3);
        QCOMPARE(scheduled.size(), 2);
        QCOMPARE(scheduled.at(0).at(0).toInt(), 1);
        QCOMPARE(scheduled.at(1).at(0).toInt(), 2);
        QVERIFY(!client.isActive());
    }

    void withoutReconnectionAFailedAttemptEndsIt()
    {
        QTcpServer placeholder;
        QVERIFY(placeholder.listen(QHostAddress::LocalHost, 0));
        const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(placeholder.serverPort()));
        placeholder.close();

        SocketIoClientOptions options = optionsFor(url);
        options.reconnection = false;
        SocketIoClient client(options, m_logger);
        QSignalSpy errors(&client, &SocketIoClient::connectError);
        QSignalSpy scheduled(&client, &SocketIoClient::reconnectScheduled);
        // The first error is also the last: the client is inactive at once and schedules nothing.
        QVERIFY(errors.wait());
        QVERIFY(!client.isActive());
        QCOMPARE(scheduled.size(), 0);
    }

    void doesNotSendFramesOverTheServersLimit()
    {
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        QSignalSpy failures(&client, &SocketIoClient::emitFailed);
        // The last argument is the payload limit that the open packet announces to the client.
        QVERIFY(peer.acceptClient(0, RawEnginePeer::openPacket(10000, 10000, 64)));
        QTRY_VERIFY(client.isConnected());

        bool acknowledged = false;
        // The frame 42["big","<53 x>"] takes 65 bytes, 42["fits","<51 y>"] exactly 64.
        client.emitEvent(QStringLiteral("big"), {QString(53, u'x')},
                         [&](const QJsonArray &) { acknowledged = true; });
        // The refusal is signalled before emitEvent returns, so no wait is needed.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().at(0).toString(), QStringLiteral("big"));
        QCOMPARE(failures.first().at(1).toString(), QStringLiteral("payload too large"));
        client.emitEvent(QStringLiteral("fits"), {QString(51, u'y')});
        // A frame of exactly 64 bytes still goes out, so the limit is inclusive.
        QVERIFY(!peer.waitForFrame(0, QStringLiteral(R"(42["fits")")).isEmpty());
        QSignalSpy events(&client, &SocketIoClient::eventReceived);
        peer.waitForConnection(0)->sendTextMessage(QStringLiteral("30[]"));
        peer.waitForConnection(0)->sendTextMessage(QStringLiteral(R"(42["after"])"));
        QVERIFY(events.wait());
        QVERIFY(!acknowledged);
        // With a timeout of 0 this looks only at what has already arrived. "fits" was emitted
        // later and is there, so "big" would be too.
        QVERIFY(peer.waitForFrame(0, QStringLiteral(R"(42["big")"), 0).isEmpty());
        QVERIFY(client.isConnected());
    }

    void anOversizedMessageClosesTheLinkAndItReconnects_data()
    {
        QTest::addColumn<bool>("oneFrame");
        QTest::newRow("in one frame") << true;
        QTest::newRow("in many frames") << false;
    }

    void anOversizedMessageClosesTheLinkAndItReconnects()
    {
        QFETCH(bool, oneFrame);
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QSignalSpy events(&client, &SocketIoClient::eventReceived);
        QVERIFY(peer.acceptClient(0));
        QTRY_VERIFY(client.isConnected());
        QWebSocket *socket = peer.waitForConnection(0);
        // The text alone fills the limit, and the 12 bytes around it push the message over.
        const QString big = QStringLiteral(R"(42["big","%1"])")
                                .arg(QString(EngineIoConnection::maxIncomingMessageBytes, u'x'));
        // A frame size above the message length keeps it in one frame, so its header already tells
        // the full size. Otherwise QWebSocket splits it, and the excess shows only as the frames
        // add up.
        if (oneFrame)
            socket->setOutgoingFrameSize(quint64(big.size()) + 16);
        socket->sendTextMessage(big);
        QVERIFY(disconnected.wait(20000));
        QVERIFY(peer.acceptClient(1));
        QTRY_VERIFY(client.isConnected());
        // The earlier pointer belongs to the closed link; the new link has its own socket.
        socket = peer.waitForConnection(1);
        socket->sendTextMessage(QStringLiteral(R"(42["small"])"));
        // A total of one event also proves that the oversized one was not delivered.
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.first().at(0).toString(), QStringLiteral("small"));
    }

    // What the service relays is at most its own limit on what it takes
    // (1,000,000 bytes) in a short envelope; anything near the old bound of
    // 16 MiB is refused by its header, and the link comes back.
    void aMessageOnlyAHostileServiceSendsIsRefused_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("the service's own limit") << 1000000 << true;
        QTest::newRow("3 MiB") << 3 * 1024 * 1024 << false;
        // 15 MiB is 15,728,640 characters, still under 16 MiB, so a limit of that size would let
        // this row through.
        QTest::newRow("15 MiB") << 15 * 1024 * 1024 << false;
    }

    void aMessageOnlyAHostileServiceSendsIsRefused()
    {
        QFETCH(int, characters);
        QFETCH(bool, delivered);
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        QSignalSpy disconnected(&client, &SocketIoClient::disconnected);
        QSignalSpy events(&client, &SocketIoClient::eventReceived);
        QVERIFY(peer.acceptClient(0));
        QTRY_VERIFY(client.isConnected());
        QWebSocket *socket = peer.waitForConnection(0);
        const QString message = QStringLiteral(R"(42["message","%1"])").arg(QString(characters, u'x'));
        // Keeps the message in one frame, whose header states the full length before the content
        // follows.
        socket->setOutgoingFrameSize(quint64(message.size()) + 16);
        socket->sendTextMessage(message);
        // In the delivered row this is the second event. In the others it is stuck behind the
        // refused message and must not appear, hence the single event expected at the end.
        socket->sendTextMessage(QStringLiteral(R"(42["after"])"));
        if (delivered) {
            QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 20000);
            QCOMPARE(events.first().at(1).toJsonArray().at(0).toString().size(), characters);
            QCOMPARE(disconnected.size(), 0);
            return;
        }
        QVERIFY(disconnected.wait(20000));
        QVERIFY(peer.acceptClient(1));
        QTRY_VERIFY(client.isConnected());
        peer.waitForConnection(1)->sendTextMessage(QStringLiteral(R"(42["back"])"));
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.first().at(0).toString(), QStringLiteral("back"));
    }

    void lostConnectionForgetsUnansweredAcknowledgements()
    {
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        QVERIFY(peer.acceptClient(0));
        QTRY_VERIFY(client.isConnected());

        // Adds 1 for an answer to "question" and 10 for each value answered to "later", so the
        // total tells which callback ran.
        int calls = 0;
        client.emitEvent(QStringLiteral("question"), {}, [&](const QJsonArray &) { ++calls; });
        // After "42" comes the acknowledgement id, 0 for the first request.
        QCOMPARE(peer.waitForFrame(0, QStringLiteral("42")), QStringLiteral(R"(420["question"])"));
        peer.waitForConnection(0)->close();
        QVERIFY(peer.acceptClient(1));
        QTRY_VERIFY(client.isConnected());
        // Answers id 0 on the new link, where the callback of the old one must be gone.
        peer.waitForConnection(1)->sendTextMessage(QStringLiteral(R"(430["stale"])"));
        client.emitEvent(QStringLiteral("later"), {},
                         [&](const QJsonArray &values) { calls += 10 * values.size(); });
        // The ids go on counting after a reconnection. If they began at 0 again, the stale answer
        // above would be taken for the answer to "later".
        QCOMPARE(peer.waitForFrame(1, QStringLiteral("42")), QStringLiteral(R"(421["later"])"));
        peer.waitForConnection(1)->sendTextMessage(QStringLiteral(R"(431["fresh"])"));
        // Exactly 10 means one fresh value and nothing from the stale answer; a call of the old
        // callback would make it 11.
        QTRY_COMPARE(calls, 10);
    }

    void refusesReservedEventNames()
    {
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        QSignalSpy failures(&client, &SocketIoClient::emitFailed);
        // Emitted before the link is up, yet refused at once instead of being kept for later.
        client.emitEvent(QStringLiteral("disconnect"));
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().at(1).toString(), QStringLiteral("reserved event name"));
        QVERIFY(peer.acceptClient(0));
        QTRY_VERIFY(client.isConnected());
        client.emitEvent(QStringLiteral("allowed"));
        // This is the first event frame of the link, so the refused name was not queued ahead of
        // it.
        QCOMPARE(peer.waitForFrame(0, QStringLiteral("42")), QStringLiteral(R"(42["allowed"])"));
    }

    void repliesOnlyOnceAndNotAfterTheConnectionChanged()
    {
        RawEnginePeer peer;
        QVERIFY(peer.listen());
        SocketIoClient client(optionsFor(peer.url()), m_logger);
        SocketIoClient::Reply kept;
        client.onWithReply(QStringLiteral("ask"),
                           [&](const QJsonArray &arguments, const SocketIoClient::Reply &reply) {
                               // Only the first call may send a frame; the second must have no
                               // effect.
                               reply(arguments);
                               reply({QStringLiteral("second")});
                               kept = reply;
                           });
        client.onWithReply(QStringLiteral("ask later"),
                           [&](const QJsonArray &, const SocketIoClient::Reply &reply) { kept = reply; });
        QVERIFY(peer.acceptClient(0));
        QTRY_VERIFY(client.isConnected());
        peer.waitForConnection(0)->sendTextMessage(QStringLiteral(R"(425["ask",{"n":1}])"));
        // The reply repeats the id of the request: event 42 with id 5 is answered by 43 with id 5,
        // carrying the arguments as a list.
        QCOMPARE(peer.waitForFrame(0, QStringLiteral("43")), QStringLiteral(R"(435[{"n":1}])"));

        peer.waitForConnection(0)->sendTextMessage(QStringLiteral(R"(426["ask later"])"));
        QTRY_VERIFY(kept);
        peer.waitForConnection(0)->close();
        QVERIFY(peer.acceptClient(1));
        QTRY_VERIFY(client.isConnected());
        // Called on the second link, although the request came over the first. A frame sent now
        // would carry an id that means nothing there.
        kept({QStringLiteral("too late")});
        client.emitEvent(QStringLiteral("marker"));
        // The marker is emitted after the late call, so once it has arrived a late reply would
        // have arrived too, and the next check need not wait.
        QVERIFY(!peer.waitForFrame(1, QStringLiteral(R"(42["marker")")).isEmpty());
        QVERIFY(peer.waitForFrame(1, QStringLiteral("43"), 0).isEmpty());
        // One reply frame on the first link confirms that "second" was never sent.
        QCOMPARE(peer.received(0).filter(QRegularExpression(QStringLiteral("^43"))).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSocketIoClientRaw)
#include "tst_socket_io_client_raw.moc"
