/*
 * Builds the JSON fields an error report attaches for a failed request, from either of two inputs.
 * A raw failure first has its body summarised and its address redacted through Redaction, while a
 * finished report is passed on as it stands. Both end in the same helper, so the field names
 * cannot drift apart.
 */
#include "shell/http_report_context.h"

#include "api/redaction.h"

namespace HttpReportContext {

namespace {

QJsonObject keys(int status, const QJsonValue &summary, const QString &url)
{
    QJsonObject context{
        {QStringLiteral("response_statusCode"), status},
        {QStringLiteral("response_data"), summary},
        {QStringLiteral("request_url"), url},
    };
    if (summary.isObject()) {
        const QJsonObject map = summary.toObject();
        const QJsonValue message = map.value(QStringLiteral("message"));
        // A null "message" counts as absent: {"message": null, "error": "E1"} reports "E1".
        const QJsonValue chosen =
            message.isUndefined() || message.isNull() ? map.value(QStringLiteral("error")) : message;
        if (!chosen.isUndefined())
            context.insert(QStringLiteral("backend_error_message"), chosen);
    }
    return context;
}

} // namespace

std::optional<QJsonObject> fromFailure(const HttpFailure &failure)
{
    if (!failure.hasReply())
        return std::nullopt;
    // A reply without a body gives a JSON null, so "response_data" is present either way.
    const QJsonValue summary = failure.body().isValid()
                                   ? Redaction::replySummary(QJsonValue::fromVariant(failure.body()))
                                   : QJsonValue(QJsonValue::Null);
    return keys(*failure.status(), summary, Redaction::reportedUrl(failure.request().url));
}

QJsonObject fromReport(const FailedRequestReport &report)
{
    return keys(report.status, report.responseBody, report.url);
}

} // namespace HttpReportContext
