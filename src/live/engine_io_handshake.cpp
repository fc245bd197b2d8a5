/*
 * Turns the JSON text of an open packet into a checked handshake. Fields are read in turn and the
 * first bad one throws, so a caller never receives a half-filled result.
 */
#include "live/engine_io_handshake.h"

#include "core/failures.h"
#include "core/strict_json.h"

namespace {

// Longer than a day is no heartbeat a server means.
constexpr qint64 maxHeartbeatMs = 24 * 60 * 60 * 1000;

std::chrono::milliseconds heartbeatField(const QJsonObject &object, const QString &key)
{
    const qint64 value = StrictJson::requireInt(object, key);
    // Zero is refused as well as negatives; the largest value accepted is 86,400,000 ms.
    if (value <= 0 || value > maxHeartbeatMs)
        throw InvalidDataError(QStringLiteral("open packet: %1 out of range").arg(key));
    return std::chrono::milliseconds(value);
}

} // namespace

EngineIoHandshake EngineIoHandshake::fromJson(const QString &text)
{
    const QJsonObject object = StrictJson::parseObject(text.toUtf8());
    EngineIoHandshake handshake;
    handshake.sid = StrictJson::requireString(object, QStringLiteral("sid"));
    if (handshake.sid.isEmpty())
        throw InvalidDataError(QStringLiteral("open packet: empty sid"));
    handshake.pingInterval = heartbeatField(object, QStringLiteral("pingInterval"));
    handshake.pingTimeout = heartbeatField(object, QStringLiteral("pingTimeout"));
    // An absent limit leaves the optional empty and skips the range check; a limit that is present
    // must be positive.
    handshake.maxPayload = StrictJson::optionalInt(object, QStringLiteral("maxPayload"));
    if (handshake.maxPayload && *handshake.maxPayload <= 0)
        throw InvalidDataError(QStringLiteral("open packet: maxPayload out of range"));
    return handshake;
}
