// The Engine.IO open packet that starts every live-channel connection. A
// handshake that reads has a non-empty session id, heartbeat times from one
// millisecond to a day and a positive payload limit when there is one; a
// refused packet is refused with TypeError or InvalidDataError.

#include "core/failures.h"
#include "fuzz_check.h"
#include "live/engine_io_handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzCheck::bytesOf(data, size));
    EngineIoHandshake handshake;
    try {
        handshake = EngineIoHandshake::fromJson(text);
    } catch (const TypeError &) {
        return 0;
    } catch (const InvalidDataError &) {
        return 0;
    }
    using std::chrono::milliseconds;
    const auto inRange = [](milliseconds time) {
        return time > milliseconds(0) && time <= std::chrono::hours(24);
    };
    FuzzCheck::require(!handshake.sid.isEmpty(), "a handshake has a session id", text);
    FuzzCheck::require(inRange(handshake.pingInterval) && inRange(handshake.pingTimeout),
                       "heartbeat times lie within a day", text);
    FuzzCheck::require(!handshake.maxPayload || *handshake.maxPayload > 0, "a payload limit is positive",
                       text);
    return 0;
}
