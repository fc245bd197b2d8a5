#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// One Socket.IO (protocol 5) packet as carried in an Engine.IO message:
// "<type>[<attachments>-][<namespace>,][<ack id>][<JSON payload>]".
// Decoding validates the payload the way the reference parser does, so a
// packet that decodes is safe to act on.
class SocketIoPacket {
public:
    enum class Type {
        connect = 0,
        disconnect = 1,
        event = 2,
        ack = 3,
        connectError = 4,
        binaryEvent = 5,
        binaryAck = 6,
    };

    Type type = Type::event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> id;
    // Undefined when the packet has no payload.
    QJsonValue data = QJsonValue(QJsonValue::Undefined);

    static SocketIoPacket connectTo(const QString &nsp, const std::optional<QJsonObject> &auth);
    static SocketIoPacket disconnectFrom(const QString &nsp);
    static SocketIoPacket eventOf(const QString &nsp, const QString &name, const QJsonArray &arguments,
                                  std::optional<qint64> id = std::nullopt);
    static SocketIoPacket ackOf(const QString &nsp, qint64 id, const QJsonArray &values);

    QString encode() const;
    // Throws InvalidDataError naming what is wrong with the text.
    static SocketIoPacket decode(const QString &text);

    bool isBinary() const { return type == Type::binaryEvent || type == Type::binaryAck; }
    // For an event packet: its name and the arguments after it.
    QString eventName() const;
    QJsonArray eventArguments() const;

    // Names that the protocol keeps for the client's own notifications; an event
    // may not carry them in either direction.
    static bool isReservedEventName(const QString &name);
};
