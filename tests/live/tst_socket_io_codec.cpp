/*
 * Checks the text formats of the live connection without a server: Socket.IO packets in both
 * directions, the Engine.IO open packet, the websocket address, and the way emit data becomes an
 * argument list. Most tests are tables, where a _data function fills the rows and the test of the
 * same name runs once for each. Rows with valid input compare exact text or fields, and rows with
 * bad input expect an exception. The calls are direct and need no event loop, and no state passes
 * from one test to the next.
 */
#include "core/failures.h"
#include "live/engine_io_connection.h"
#include "live/engine_io_handshake.h"
#include "live/socket_io_client.h"
#include "live/socket_io_packet.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// QJsonDocument stands for a list or an object, so the text is wrapped in a list and taken out
// again. That way "no" is parsed as ["no"] and comes back as a plain string. Text that does not
// parse gives Undefined.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

} // namespace

// Has no fields, so a test depends only on its own row and can be run alone.
class TestSocketIoCodec : public QObject {
    Q_OBJECT

private slots:
    // The packets are encoded while the table is built, and the test itself only compares strings.
    // The parts come in a fixed order: type digit, namespace with a comma, ack id, JSON payload,
    // and the default namespace "/" is left out.
    void encodesPackets_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("expected");

        QTest::newRow("connect without auth") << SocketIoPacket::connectTo("/", std::nullopt).encode() << "0";
        QTest::newRow("connect with auth")
            << SocketIoPacket::connectTo("/", QJsonObject{{"token", "abc"}}).encode()
            << R"(0{"token":"abc"})";
        // An empty auth object is still a payload and gives "0{}", unlike no auth at all, which
        // gives just "0".
        QTest::newRow("connect with empty auth")
            << SocketIoPacket::connectTo("/", QJsonObject{}).encode() << "0{}";
        QTest::newRow("connect to a namespace")
            << SocketIoPacket::connectTo("/admin", QJsonObject{{"token", "abc"}}).encode()
            << R"(0/admin,{"token":"abc"})";
        QTest::newRow("disconnect") << SocketIoPacket::disconnectFrom("/").encode() << "1";
        QTest::newRow("event without arguments")
            << SocketIoPacket::eventOf("/", "ping", {}).encode() << R"(2["ping"])";
        // The null at the end must stay, as dropping it would change the number of arguments.
        QTest::newRow("event with arguments")
            << SocketIoPacket::eventOf("/", "chat:message", {QJsonObject{{"id", "m1"}}, 2, "x", QJsonValue()})
                   .encode()
            << R"(2["chat:message",{"id":"m1"},2,"x",null])";
        // Type 2 followed by id 12 reads as 212, with nothing between them.
        QTest::newRow("event with ack id")
            << SocketIoPacket::eventOf("/", "e", {true}, 12).encode() << R"(212["e",true])";
        QTest::newRow("event in a namespace with ack id")
            << SocketIoPacket::eventOf("/admin", "e", {}, 3).encode() << R"(2/admin,3["e"])";
        QTest::newRow("ack") << SocketIoPacket::ackOf("/", 7, {"ok", 1}).encode() << R"(37["ok",1])";
        // Id 0 is a valid id and must be written, so a check for a non-zero id would break this
        // row. The empty list stays too, since an ack needs a payload.
        QTest::newRow("ack without values") << SocketIoPacket::ackOf("/", 0, {}).encode() << "30[]";
    }

    void encodesPackets()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, expected);
        QCOMPARE(encoded, expected);
    }

    void decodesPackets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("nsp");
        // Here -1 stands for a packet without an ack id, matching value_or(-1) in the test.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QJsonValue>("data");

        const auto type = [](SocketIoPacket::Type value) { return int(value); };
        QTest::newRow("connect") << R"(0{"sid":"s1"})" << type(SocketIoPacket::Type::connect) << "/" << -1LL
                                 << json(R"({"sid":"s1"})");
        QTest::newRow("connect in a namespace")
            << R"(0/admin,{"sid":"s1"})" << type(SocketIoPacket::Type::connect) << "/admin" << -1LL
            << json(R"({"sid":"s1"})");
        // A packet without payload has Undefined as its data, which QJsonValue keeps apart from
        // null.
        QTest::newRow("disconnect") << "1" << type(SocketIoPacket::Type::disconnect) << "/" << -1LL
                                    << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("event") << R"(2["hello",1,{"a":[true]}])" << type(SocketIoPacket::Type::event) << "/"
                               << -1LL << json(R"(["hello",1,{"a":[true]}])");
        // Only the first digit is the type, so 2345 is an event with id 345.
        QTest::newRow("event asking for ack")
            << R"(2345["q"])" << type(SocketIoPacket::Type::event) << "/" << 345LL << json(R"(["q"])");
        QTest::newRow("ack") << R"(31["ok"])" << type(SocketIoPacket::Type::ack) << "/" << 1LL
                             << json(R"(["ok"])");
        QTest::newRow("connect error object")
            << R"(4{"message":"no","data":{"code":1}})" << type(SocketIoPacket::Type::connectError) << "/"
            << -1LL << json(R"({"message":"no","data":{"code":1}})");
        QTest::newRow("connect error text")
            << R"(4"no")" << type(SocketIoPacket::Type::connectError) << "/" << -1LL << json(R"("no")");
        // After type 5 comes the number of attachments, 1, and a dash. The placeholder is left in
        // the data as it arrived.
        QTest::newRow("binary event")
            << R"(51-["up",{"_placeholder":true,"num":0}])" << type(SocketIoPacket::Type::binaryEvent) << "/"
            << -1LL << json(R"(["up",{"_placeholder":true,"num":0}])");
    }

    void decodesPackets()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QString, nsp);
        QFETCH(qint64, id);
        QFETCH(QJsonValue, data);

        const SocketIoPacket packet = SocketIoPacket::decode(text);
        QCOMPARE(int(packet.type), type);
        QCOMPARE(packet.nsp, nsp);
        QCOMPARE(packet.id.value_or(-1), id);
        QCOMPARE(packet.data, data);
    }

    // An event's payload is one list: its first element is the name and the rest are the
    // arguments, so two are left here.
    void eventPacketsSplitNameAndArguments()
    {
        const SocketIoPacket packet = SocketIoPacket::decode(R"(2["match:updated",{"_id":"m"},"x"])");
        QCOMPARE(packet.eventName(), QStringLiteral("match:updated"));
        QCOMPARE(packet.eventArguments(), (QJsonArray{QJsonObject{{"_id", "m"}}, "x"}));
    }

    // Each row breaks a rule of the format, and decode has to throw instead of returning a
    // half-filled packet.
    void rejectsMalformedPackets_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("empty") << "";
        // The packet types of Socket.IO run from 0 to 6.
        QTest::newRow("unknown type") << "7";
        QTest::newRow("letter type") << R"(x["a"])";
        QTest::newRow("event without payload") << "2";
        QTest::newRow("event with object payload") << R"(2{"a":1})";
        QTest::newRow("event with empty list") << "2[]";
        QTest::newRow("event with numeric name") << "2[1]";
        // Clients raise "disconnect" themselves when the link ends, so a packet must not be able
        // to pass for it.
        QTest::newRow("event with reserved name") << R"(2["disconnect"])";
        QTest::newRow("unterminated JSON") << R"(2["a")";
        // The list before the x is complete, so this row fails only if the parser insists on using
        // up the whole text.
        QTest::newRow("trailing garbage") << R"(2["a"]x)";
        QTest::newRow("two JSON values") << R"(2["a"],["b"])";
        QTest::newRow("ack without id") << "3[1]";
        QTest::newRow("ack with object payload") << R"(31{"a":1})";
        QTest::newRow("ack without payload") << "31";
        QTest::newRow("connect with list payload") << "0[1]";
        QTest::newRow("disconnect with payload") << R"(1{"a":1})";
        // Without the space the 1 would be read as an ack id. With it the payload is a number, and
        // a connect error has to be an object or a text.
        QTest::newRow("connect error with number") << "4 1";
        QTest::newRow("binary without attachment count") << R"(5["a"])";
        // The id has 16 digits after the type digit. It would still fit into a qint64, so it is
        // refused for its length and not for an overflow.
        QTest::newRow("overlong ack id") << R"(21234567890123456["a"])";
    }

    void rejectsMalformedPackets()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(InvalidDataError, SocketIoPacket::decode(text));
    }

    void readsTheOpenPacket()
    {
        const EngineIoHandshake handshake = EngineIoHandshake::fromJson(
            R"({"sid":"abc","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
        QCOMPARE(handshake.sid, QStringLiteral("abc"));
        // The packet gives times as plain numbers of milliseconds.
        QCOMPARE(handshake.pingInterval, std::chrono::milliseconds(25000));
        QCOMPARE(handshake.pingTimeout, std::chrono::milliseconds(20000));
        QCOMPARE(handshake.maxPayload, std::optional<qint64>(1000000));
    }

    // Beyond broken JSON, the rows cover fields of the wrong type and numbers out of range. Times
    // must be whole and above zero, so "1", 1.5 and 0 are all refused.
    void rejectsUnreadableOpenPackets_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("not JSON") << "{";
        QTest::newRow("a list") << "[1]";
        QTest::newRow("no sid") << R"({"pingInterval":1,"pingTimeout":1})";
        QTest::newRow("empty sid") << R"({"sid":"","pingInterval":1,"pingTimeout":1})";
        QTest::newRow("interval as text") << R"({"sid":"a","pingInterval":"1","pingTimeout":1})";
        QTest::newRow("fractional timeout") << R"({"sid":"a","pingInterval":1,"pingTimeout":1.5})";
        QTest::newRow("zero interval") << R"({"sid":"a","pingInterval":0,"pingTimeout":1})";
        QTest::newRow("negative maxPayload")
            << R"({"sid":"a","pingInterval":1,"pingTimeout":1,"maxPayload":-1})";
    }

    void rejectsUnreadableOpenPackets()
    {
        QFETCH(QString, text);
        // Any Exception will do here, whereas the packet tests insist on InvalidDataError.
        QVERIFY_THROWS_EXCEPTION(Exception, EngineIoHandshake::fromJson(text));
    }

    void buildsTheEndpoint_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QString>("expected");

        QTest::newRow("http") << QUrl("http://127.0.0.1:3000")
                              << "ws://127.0.0.1:3000/socket.io/?EIO=4&transport=websocket";
        // The path of the address names a Socket.IO namespace and is not part of the endpoint.
        // /admin therefore disappears here; a namespace is sent later, in the connect packet.
        QTest::newRow("https with namespace path")
            << QUrl("https://live.example/admin")
            << "wss://live.example/socket.io/?EIO=4&transport=websocket";
        // The caller's client=desktop stays in front, while EIO=3 gives way to the revision this
        // client speaks instead of appearing twice.
        QTest::newRow("own query kept, protocol query replaced")
            << QUrl("ws://h:1?client=desktop&EIO=3")
            << "ws://h:1/socket.io/?client=desktop&EIO=4&transport=websocket";
    }

    void buildsTheEndpoint()
    {
        QFETCH(QUrl, address);
        QFETCH(QString, expected);
        QCOMPARE(EngineIoConnection::endpoint(address, QStringLiteral("/socket.io/")).toString(), expected);
    }

    // If unknown schemes fell back to ws, a mistyped https address would connect without
    // encryption and send its auth data in the clear. They have to throw instead.
    void noOtherSchemeBecomesPlainWs_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::newRow("misspelt https") << QUrl("htps://live.example");
        QTest::newRow("ftp") << QUrl("ftp://live.example");
        // Starts with "ws", so comparing only the beginning of the scheme would let it through.
        QTest::newRow("ws over a unix socket") << QUrl("ws+unix://live.example");
        QTest::newRow("tcp") << QUrl("tcp://live.example:3000");
        QTest::newRow("no scheme") << QUrl("//live.example");
    }

    void noOtherSchemeBecomesPlainWs()
    {
        QFETCH(QUrl, address);
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 EngineIoConnection::endpoint(address, QStringLiteral("/socket.io/")));
    }

    // Undefined and null both mean no arguments, a list is spread into one argument per element,
    // and any other value becomes the single argument. A list meant as one argument therefore has
    // to sit inside another list.
    void spreadsEmitData_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QJsonArray>("arguments");

        QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << QJsonArray();
        QTest::newRow("null") << QJsonValue() << QJsonArray();
        QTest::newRow("map") << json(R"({"a":1})") << QJsonArray{QJsonObject{{"a", 1}}};
        QTest::newRow("text") << QJsonValue("room") << QJsonArray{"room"};
        QTest::newRow("list") << json(R"([1,"b",{}])") << QJsonArray{1, "b", QJsonObject()};
    }

    void spreadsEmitData()
    {
        QFETCH(QJsonValue, data);
        QFETCH(QJsonArray, arguments);
        QCOMPARE(SocketIoClient::argumentsOf(data), arguments);
    }
};

// Defines main, so these tests form a program of their own, apart from those that need a server.
QTEST_GUILESS_MAIN(TestSocketIoCodec)
#include "tst_socket_io_codec.moc"
