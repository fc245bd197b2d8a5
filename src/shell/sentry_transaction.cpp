/*
 * Builds the JSON object of one timing and maps HTTP statuses to span statuses. The event id is
 * drawn once at construction, so repeated toJson calls carry the same one, while the trace and
 * span ids are drawn anew on each call.
 */
#include "shell/sentry_transaction.h"

#include "shell/sentry_event.h"

#include <QJsonArray>

namespace {

double secondsOf(const QDateTime &moment)
{
    // Dividing as double keeps the milliseconds: 1500 ms become 1.5.
    return double(moment.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

SentryTransaction::SentryTransaction()
    : eventId(SentryEvent::newEventId())
{
}

QString SentryTransaction::statusOf(std::optional<int> httpStatus)
{
    if (!httpStatus)
        return QStringLiteral("unknown_error");
    switch (*httpStatus) {
    case 401:
        return QStringLiteral("unauthenticated");
    case 403:
        return QStringLiteral("permission_denied");
    case 404:
        return QStringLiteral("not_found");
    case 429:
        return QStringLiteral("resource_exhausted");
    default:
        break;
    }
    // The codes with a status of their own have returned by now. Of the rest, 503 gives
    // "internal_error", 422 "invalid_argument" and 302 "ok".
    if (*httpStatus >= 500)
        return QStringLiteral("internal_error");
    return *httpStatus >= 400 ? QStringLiteral("invalid_argument") : QStringLiteral("ok");
}

QJsonObject SentryTransaction::toJson() const
{
    // A span id is half as long as a trace id: the first 16 of 32 hexadecimal digits.
    const QJsonObject trace{
        {QStringLiteral("trace_id"), SentryEvent::newEventId()},
        {QStringLiteral("span_id"), SentryEvent::newEventId().left(16)},
        {QStringLiteral("op"), op},
        {QStringLiteral("status"), status},
        {QStringLiteral("data"), QJsonObject::fromVariantMap(data)},
    };
    return {
        {QStringLiteral("type"), QStringLiteral("transaction")},
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("release"), release},
        {QStringLiteral("transaction"), name},
        {QStringLiteral("transaction_info"), QJsonObject{{QStringLiteral("source"), source}}},
        {QStringLiteral("start_timestamp"), secondsOf(start)},
        {QStringLiteral("timestamp"), secondsOf(end)},
        {QStringLiteral("contexts"), QJsonObject{{QStringLiteral("trace"), trace}}},
        {QStringLiteral("spans"), QJsonArray()},
    };
}
