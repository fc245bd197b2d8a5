// Socket.IO packet decoding of the message text of an Engine.IO frame. A
// packet that decodes has a payload fit for its type (an event has a name
// that is no reserved one, an acknowledgement has an id), and one the client
// can send (every type but the binary ones) encodes to a text that decodes to
// the same packet. A refused text is refused with InvalidDataError.

#include "core/failures.h"
#include "fuzz_check.h"
#include "live/socket_io_packet.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString describe(const SocketIoPacket &packet)
{
    return QStringLiteral("type %1, namespace %2, id %3, data %4")
        .arg(int(packet.type))
        .arg(packet.nsp)
        .arg(packet.id ? QString::number(*packet.id) : QStringLiteral("none"))
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{packet.data}).toJson(QJsonDocument::Compact)));
}

bool samePacket(const SocketIoPacket &a, const SocketIoPacket &b)
{
    return a.type == b.type && a.nsp == b.nsp && a.id == b.id && a.data == b.data &&
           a.data.isUndefined() == b.data.isUndefined();
}

void checkDecoded(const SocketIoPacket &packet)
{
    using Type = SocketIoPacket::Type;
    FuzzCheck::require(packet.nsp.startsWith(QLatin1Char('/')), "a namespace starts with a slash",
                       describe(packet));
    if (packet.type == Type::event || packet.type == Type::binaryEvent) {
        FuzzCheck::require(!SocketIoPacket::isReservedEventName(packet.eventName()),
                           "an event never carries a reserved name", describe(packet));
        FuzzCheck::require(packet.eventArguments().size() == packet.data.toArray().size() - 1,
                           "an event's arguments follow its name", describe(packet));
    }
    if (packet.type == Type::ack || packet.type == Type::binaryAck)
        FuzzCheck::require(packet.id.has_value() && packet.data.isArray(),
                           "an acknowledgement has an id and a list", describe(packet));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzCheck::bytesOf(data, size));
    SocketIoPacket packet;
    try {
        packet = SocketIoPacket::decode(text);
    } catch (const InvalidDataError &) {
        return 0;
    }
    checkDecoded(packet);
    if (packet.isBinary())
        return 0;
    const QString encoded = packet.encode();
    const SocketIoPacket again = SocketIoPacket::decode(encoded);
    FuzzCheck::require(samePacket(again, packet), "an encoded packet decodes to the same packet",
                       encoded + QStringLiteral("\n") + describe(packet) + QStringLiteral("\n") +
                           describe(again));
    return 0;
}
