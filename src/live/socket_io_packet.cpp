/*
 * Translates between the text of one Socket.IO packet and its fields. decode reads the text from
 * left to right with a single index and lets validatePayload judge the result before the packet is
 * returned; faults in the text end in reject, which throws. The static builders fill a packet from
 * its parts, and encode writes the fields in the order decode expects. Payloads pass through
 * compact and parseValue, which extend QJsonDocument to bare strings, numbers and the like.
 */
#include "live/socket_io_packet.h"

#include "core/failures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Bounds the id so that toLongLong in decode cannot overflow: 999999999999999 is far below the
// qint64 limit of about 9.2e18.
constexpr int maxIdDigits = 15;

[[noreturn]] void reject(const QString &reason)
{
    throw InvalidDataError(reason);
}

QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar is written as the single element of a list with the brackets cut off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the string hi the list is ["hi"], six bytes, and the middle four are the quoted string.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// QJsonDocument only reads objects and lists at the top, so any JSON value is
// read as the one element of a list around it.
QJsonValue parseValue(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + text.toUtf8() + ']', &error);
    // The size test catches text that parses but is not one value: 1,2 becomes [1,2] with two
    // elements, and blank text becomes an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        reject(QStringLiteral("the payload is not one JSON value"));
    return document.array().first();
}

// An event's list must start with its name, so [], [7] and ["connect"] fail while ["hi"] with no
// arguments passes.
bool isValidEventPayload(const QJsonValue &data)
{
    if (!data.isArray() || data.toArray().isEmpty())
        return false;
    const QJsonValue name = data.toArray().first();
    return name.isString() && !SocketIoPacket::isReservedEventName(name.toString());
}

// Starts from invalid and lets the packet type choose the accepted JSON kinds. An absent payload
// is Undefined, which passes for connect and disconnect and fails for the other types.
void validatePayload(const SocketIoPacket &packet)
{
    using Type = SocketIoPacket::Type;
    const QJsonValue &data = packet.data;
    bool valid = false;
    switch (packet.type) {
    case Type::connect:
        valid = data.isObject() || data.isUndefined();
        break;
    case Type::disconnect:
        valid = data.isUndefined();
        break;
    case Type::connectError:
        valid = data.isObject() || data.isString();
        break;
    case Type::event:
    case Type::binaryEvent:
        valid = isValidEventPayload(data);
        break;
    case Type::ack:
    case Type::binaryAck:
        valid = data.isArray();
        break;
    }
    if (!valid)
        reject(QStringLiteral("invalid payload for packet type %1").arg(int(packet.type)));
}

} // namespace

SocketIoPacket SocketIoPacket::connectTo(const QString &nsp, const std::optional<QJsonObject> &auth)
{
    SocketIoPacket packet;
    packet.type = Type::connect;
    packet.nsp = nsp;
    if (auth)
        packet.data = *auth;
    return packet;
}

SocketIoPacket SocketIoPacket::disconnectFrom(const QString &nsp)
{
    SocketIoPacket packet;
    packet.type = Type::disconnect;
    packet.nsp = nsp;
    return packet;
}

SocketIoPacket SocketIoPacket::eventOf(const QString &nsp, const QString &name, const QJsonArray &arguments,
                                       std::optional<qint64> id)
{
    SocketIoPacket packet;
    packet.type = Type::event;
    packet.nsp = nsp;
    packet.id = id;
    QJsonArray data{name};
    for (const QJsonValue &argument : arguments)
        data.append(argument);
    packet.data = data;
    return packet;
}

SocketIoPacket SocketIoPacket::ackOf(const QString &nsp, qint64 id, const QJsonArray &values)
{
    SocketIoPacket packet;
    packet.type = Type::ack;
    packet.nsp = nsp;
    packet.id = id;
    packet.data = values;
    return packet;
}

// An event hi for /chat with id 12 becomes 2/chat,12["hi"]. The default namespace is left out,
// which decode reads back as "/".
QString SocketIoPacket::encode() const
{
    QString text = QString::number(int(type));
    if (nsp != QLatin1String("/"))
        text += nsp + u',';
    if (id)
        text += QString::number(*id);
    if (!data.isUndefined())
        text += compact(data);
    return text;
}

SocketIoPacket SocketIoPacket::decode(const QString &text)
{
    if (text.isEmpty())
        reject(QStringLiteral("empty packet"));
    const QChar typeChar = text.at(0);
    if (typeChar < u'0' || typeChar > u'6')
        reject(QStringLiteral("unknown packet type"));

    SocketIoPacket packet;
    packet.type = Type(typeChar.unicode() - u'0');
    qsizetype at = 1;

    // In 51-["hi"] the dash is at 2, so the count is the text 1 and reading goes on at 3. The
    // count must be a number but is not kept. Without a dash isNumber stays false.
    if (packet.isBinary()) {
        const qsizetype dash = text.indexOf(u'-', at);
        bool isNumber = false;
        if (dash > at)
            text.mid(at, dash - at).toUInt(&isNumber);
        if (!isNumber)
            reject(QStringLiteral("invalid attachment count"));
        at = dash + 1;
    }

    // The namespace may end the packet: 0/chat has no comma, so it takes the rest of the text.
    if (at < text.size() && text.at(at) == u'/') {
        const qsizetype comma = text.indexOf(u',', at);
        const qsizetype end = comma < 0 ? text.size() : comma;
        packet.nsp = text.mid(at, end - at);
        at = comma < 0 ? end : comma + 1;
    }

    const qsizetype idStart = at;
    while (at < text.size() && text.at(at) >= u'0' && text.at(at) <= u'9')
        ++at;
    if (at > idStart) {
        if (at - idStart > maxIdDigits)
            reject(QStringLiteral("acknowledgement id too long"));
        packet.id = text.mid(idStart, at - idStart).toLongLong();
    }

    if (at < text.size())
        packet.data = parseValue(text.mid(at));
    validatePayload(packet);
    if ((packet.type == Type::ack || packet.type == Type::binaryAck) && !packet.id)
        reject(QStringLiteral("acknowledgement without id"));
    return packet;
}

QString SocketIoPacket::eventName() const
{
    return data.toArray().first().toString();
}

// Needs a non-empty list, because removeFirst may not be called on an empty one; an event packet
// that decode returned has at least its name.
QJsonArray SocketIoPacket::eventArguments() const
{
    QJsonArray arguments = data.toArray();
    arguments.removeFirst();
    return arguments;
}

bool SocketIoPacket::isReservedEventName(const QString &name)
{
    static const QStringList reserved{QStringLiteral("connect"),     QStringLiteral("connect_error"),
                                      QStringLiteral("disconnect"),  QStringLiteral("disconnecting"),
                                      QStringLiteral("newListener"), QStringLiteral("removeListener")};
    return reserved.contains(name);
}
