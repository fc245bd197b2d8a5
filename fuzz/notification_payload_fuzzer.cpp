// The payload readers of a clicked desktop notification, in the order the
// click handler tries them: a cached match row, a connection request, an
// accepted connection, a chat message. A payload that reads writes, as the
// notification service writes it, a payload that reads back the same and that
// no reader tried before its own takes, so a click opens the page of its kind.
// A refused payload is refused with TypeError, RangeError or ArgumentError.

#include "cache/records/match_data.h"
#include "core/failures.h"
#include "core/strict_json.h"
#include "fuzz_check.h"
#include "models/chat.h"
#include "models/connection.h"

#include <QJsonDocument>

#include <functional>
#include <optional>

namespace {

QJsonObject objectOf(const QByteArray &payload)
{
    return StrictJson::parseObject(payload);
}

QByteArray matchPayload(const MatchData &match)
{
    return QJsonDocument(match.toJson()).toJson(QJsonDocument::Compact);
}

template <typename Read> auto readOrRefuse(Read read) -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (const TypeError &) {
    } catch (const RangeError &) {
    } catch (const ArgumentError &) {
    }
    return std::nullopt;
}

struct PayloadKind {
    const char *name;
    // Reads the payload and writes it again; none when the payload is not of this kind.
    std::function<std::optional<QByteArray>(const QByteArray &)> rewrite;
};

const std::vector<PayloadKind> &kindsInClickOrder()
{
    static const std::vector<PayloadKind> kinds{
        {"match",
         [](const QByteArray &p) {
             const auto match = readOrRefuse([&] { return MatchData::fromJson(objectOf(p)); });
             return match ? std::optional(matchPayload(*match)) : std::nullopt;
         }},
        {"connection request",
         [](const QByteArray &p) {
             const auto request = readOrRefuse([&] { return ConnectionRequest::fromJson(objectOf(p)); });
             return request ? std::optional(connectionRequestToJson(*request)) : std::nullopt;
         }},
        {"accepted connection",
         [](const QByteArray &p) {
             const auto connection = readOrRefuse([&] { return AcceptedConnection::fromJson(objectOf(p)); });
             return connection ? std::optional(acceptedConnectionToJson(*connection)) : std::nullopt;
         }},
        {"chat message",
         [](const QByteArray &p) {
             const auto message = readOrRefuse([&] { return chatMessageFromJson(p); });
             return message ? std::optional(chatMessageToJson(*message)) : std::nullopt;
         }},
    };
    return kinds;
}

// The first kind in click order that reads the payload, as the click handler picks it.
std::optional<size_t> kindOf(const QByteArray &payload)
{
    const auto &kinds = kindsInClickOrder();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].rewrite(payload))
            return i;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The payload travels as text over D-Bus, so it is the UTF-8 of a string.
    const QByteArray payload = QString::fromUtf8(FuzzCheck::bytesOf(data, size)).toUtf8();
    const auto &kinds = kindsInClickOrder();
    for (size_t i = 0; i < kinds.size(); ++i) {
        const std::optional<QByteArray> written = kinds[i].rewrite(payload);
        if (!written)
            continue;
        const std::optional<QByteArray> rewritten = kinds[i].rewrite(*written);
        FuzzCheck::require(rewritten == written, kinds[i].name,
                           QStringLiteral("a written payload does not read back the same: ") +
                               QString::fromUtf8(*written));
        FuzzCheck::require(kindOf(*written) == i, kinds[i].name,
                           QStringLiteral("a written payload opens another kind of page: ") +
                               QString::fromUtf8(*written));
    }
    return 0;
}
