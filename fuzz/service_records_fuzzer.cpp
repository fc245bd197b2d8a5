// The readers of the service's records (users, matches, games, chat messages,
// connections, notifications, reports), each given the decoded reply as the
// REST services and the live channel hand it over. A record that reads writes
// a text that reads back and writes the same text again; a refused value is
// refused with TypeError, RangeError or ArgumentError.

#include "core/failures.h"
#include "core/strict_json.h"
#include "fuzz_check.h"
#include "models/chat.h"
#include "models/connection.h"
#include "models/game.h"
#include "models/match.h"
#include "models/notification.h"
#include "models/rawg_game.h"
#include "models/report.h"
#include "models/user.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace {

// Any JSON value, as the HTTP frame decodes a reply body; none for no JSON.
std::optional<QJsonValue> decoded(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

template <typename R> std::optional<R> readOrRefuse(const QJsonValue &value)
{
    try {
        return R::fromJson(value);
    } catch (const TypeError &) {
    } catch (const RangeError &) {
    } catch (const ArgumentError &) {
    }
    return std::nullopt;
}

template <typename R> void checkRoundTrip(const char *name, const QJsonValue &value)
{
    const std::optional<R> record = readOrRefuse<R>(value);
    if (!record)
        return;
    const QByteArray written = record->toOrderedJson().toJsonText();
    const R again = R::fromJson(StrictJson::parseObject(written));
    const QByteArray rewritten = again.toOrderedJson().toJsonText();
    FuzzCheck::require(rewritten == written, name,
                       QString::fromUtf8(written) + QStringLiteral("\nbecame\n") +
                           QString::fromUtf8(rewritten));
    FuzzCheck::require(record->toJson() == record->toOrderedJson().toObject(), name,
                       QStringLiteral("toJson differs from the ordered form"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QJsonValue> value = decoded(FuzzCheck::bytesOf(data, size));
    if (!value)
        return 0;
    checkRoundTrip<User>("User reads back", *value);
    checkRoundTrip<SimpleUser>("SimpleUser reads back", *value);
    checkRoundTrip<ChatUser>("ChatUser reads back", *value);
    checkRoundTrip<UpdateProfilePictureResponse>("UpdateProfilePictureResponse reads back", *value);
    checkRoundTrip<MatchReady>("MatchReady reads back", *value);
    checkRoundTrip<Invitation>("Invitation reads back", *value);
    checkRoundTrip<ChatMessage>("ChatMessage reads back", *value);
    checkRoundTrip<CreateMessage>("CreateMessage reads back", *value);
    checkRoundTrip<UpdateRecipientModel>("UpdateRecipientModel reads back", *value);
    checkRoundTrip<UserChatModel>("UserChatModel reads back", *value);
    checkRoundTrip<Friendship>("Friendship reads back", *value);
    checkRoundTrip<ConnectionRequest>("ConnectionRequest reads back", *value);
    checkRoundTrip<AcceptedConnection>("AcceptedConnection reads back", *value);
    checkRoundTrip<NotificationModel>("NotificationModel reads back", *value);
    checkRoundTrip<Game>("Game reads back", *value);
    checkRoundTrip<MinimalGame>("MinimalGame reads back", *value);
    checkRoundTrip<PlatformGame>("PlatformGame reads back", *value);
    checkRoundTrip<PlatformWithGameMatches>("PlatformWithGameMatches reads back", *value);
    checkRoundTrip<TinyRawgGame>("TinyRawgGame reads back", *value);
    checkRoundTrip<RawgGamesResponse>("RawgGamesResponse reads back", *value);
    checkRoundTrip<Report>("Report reads back", *value);
    checkRoundTrip<BugReportResponse>("BugReportResponse reads back", *value);
    // A match is only read: it reaches the cache through the converter.
    readOrRefuse<Match>(*value);
    return 0;
}
