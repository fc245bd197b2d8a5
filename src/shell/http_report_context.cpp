#include "shell/http_report_context.h"

#include "api/redaction.h"

namespace HttpReportContext {

namespace {

QJsonObject keys(int status, const QJsonValue &body, const QString &url)
{
    QJsonObject context{
        {QStringLiteral("response_statusCode"), status},
        {QStringLiteral("response_data"),
         body.isNull() || body.isUndefined() ? QJsonValue() : Redaction::text(body)},
        {QStringLiteral("request_url"), url},
    };
    if (body.isObject()) {
        const QJsonObject map = body.toObject();
        const QJsonValue message = map.value(QStringLiteral("message"));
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
    const QJsonValue body = failure.body().isValid()
                                ? Redaction::withoutSecrets(QJsonValue::fromVariant(failure.body()))
                                : QJsonValue();
    return keys(*failure.status(), body, Redaction::url(failure.request().url));
}

QJsonObject fromReport(const FailedRequestReport &report)
{
    return keys(report.status, report.responseBody, report.url);
}

} // namespace HttpReportContext
