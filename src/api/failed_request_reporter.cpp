/*
 * Turns a failed request into a report stripped of secrets and hands it to the installed sink.
 * onError filters by status, reportFor fills the report, and the request's own flags decide
 * whether its bodies are part of it.
 */
#include "api/failed_request_reporter.h"

#include "api/redaction.h"

#include <QJsonObject>

namespace {

std::shared_ptr<FailedRequestSink> &currentSink()
{
    static std::shared_ptr<FailedRequestSink> sink;
    return sink;
}

QJsonValue requestBody(const HttpRequest &request)
{
    if (request.json)
        return Redaction::withoutSecrets(*request.json);
    if (request.form) {
        QJsonObject fields;
        // Files are left out of the report, and of two fields with the same name the later one
        // stays.
        for (const MultipartForm::Field &field : request.form->fields())
            fields.insert(field.name, field.value);
        return Redaction::withoutSecrets(fields);
    }
    return QJsonValue::Null;
}

} // namespace

void FailedRequestReporter::setSink(std::shared_ptr<FailedRequestSink> sink)
{
    currentSink() = std::move(sink);
}

FailedRequestReport FailedRequestReporter::reportFor(const HttpFailure &failure, const HttpRequest &request)
{
    FailedRequestReport report;
    report.method = QString::fromLatin1(request.method);
    report.url = Redaction::reportedUrl(request.url);
    report.status = failure.status().value_or(0);
    for (const HttpRequest::Header &header : request.headers) {
        if (!Redaction::isSecretHeader(header.first))
            report.requestHeaders.append(header);
    }
    report.requestBody = request.logRequestBody ? requestBody(request) : QJsonValue::Null;
    report.responseBody = request.logResponseBody && failure.body().isValid()
                              ? Redaction::replySummary(QJsonValue::fromVariant(failure.body()))
                              : QJsonValue::Null;
    return report;
}

void FailedRequestReporter::onError(HttpFailure &failure, const HttpRequest &request)
{
    // A failure without a reply counts as 0 and falls outside the range, so timeouts and lost
    // connections are not reported.
    const int status = failure.status().value_or(0);
    if (status < 500 || status > 599)
        return;
    // The copied pointer keeps the sink alive while it is called, even if setSink replaces it
    // meanwhile.
    if (const auto sink = currentSink())
        sink->sendFailedRequest(reportFor(failure, request));
}
