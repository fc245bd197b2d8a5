/*
 * Turns each hook call of the HTTP client into one multi-line debug entry: an arrow, the method
 * and the address, then headers, body or failure text. Addresses and JSON bodies pass through
 * Redaction before they join the line. The reply and failure hooks take the body flag from the
 * request, so one request governs all of its entries.
 */
#include "api/http_request_logger.h"

#include "api/http_log.h"
#include "api/redaction.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

QString headerLines(const HttpRequest &request)
{
    QStringList lines;
    for (const auto &[name, value] : request.headers) {
        // Only the value is masked; the name stays, so the log still shows that the header was
        // set.
        const QByteArray shown = Redaction::isSecretHeader(name) ? Redaction::mask.toUtf8() : value;
        lines << QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(shown);
    }
    return lines.join(QStringLiteral(", "));
}

QString formText(const MultipartForm &form)
{
    // A JSON object lets masking by key work on form fields as on a JSON body; of fields with the
    // same name, the last value is shown.
    QJsonObject fields;
    for (const MultipartForm::Field &field : form.fields())
        fields.insert(field.name, field.value);
    QStringList files;
    for (const MultipartForm::File &file : form.files())
        files << QStringLiteral("%1=%2 (%3 bytes)").arg(file.field, file.fileName).arg(file.content.size());
    return Redaction::text(Redaction::masked(QJsonValue(fields))) + QStringLiteral(" files: ") +
           files.join(QStringLiteral(", "));
}

QString requestLine(const HttpRequest &request)
{
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + Redaction::url(request.url);
}

} // namespace

HttpRequestLogger::HttpRequestLogger()
    : m_log(httpLog(), QStringLiteral("HttpRequestLogger"), historyLimit)
{
}

void HttpRequestLogger::onRequest(const HttpRequest &request)
{
    QString line =
        QStringLiteral("--> ") + requestLine(request) + QStringLiteral("\nHeaders: ") + headerLines(request);
    // With logRequestBody off, both first tests fail and hasBody() leads to the placeholder, so a
    // withheld body can be told from none.
    if (request.logRequestBody && request.json)
        line += QStringLiteral("\nBody: ") + Redaction::text(Redaction::masked(*request.json));
    else if (request.logRequestBody && request.form)
        line += QStringLiteral("\nForm: ") + formText(*request.form);
    else if (request.hasBody())
        line += QStringLiteral("\nBody: (not logged)");
    m_log.debug(line);
}

void HttpRequestLogger::onResponse(const HttpResponse &response)
{
    QString line = QStringLiteral("<-- %1 ").arg(response.status) + requestLine(response.request);
    line += QStringLiteral("\nBody: ") + (response.request.logResponseBody
                                              ? Redaction::text(Redaction::masked(response.data))
                                              : QStringLiteral("(not logged)"));
    m_log.debug(line);
}

// Only reads the failure, although a hook may replace it, so later hooks and the caller see it
// unchanged.
void HttpRequestLogger::onError(HttpFailure &failure, const HttpRequest &request)
{
    QString line = QStringLiteral("<-- ERROR [%1] ").arg(HttpFailure::kindName(failure.kind())) +
                   requestLine(request) + QStringLiteral("\nMessage: ") + failure.message();
    if (failure.status())
        line += QStringLiteral("\nStatus: %1").arg(*failure.status());
    if (failure.body().isValid())
        line += QStringLiteral("\nBody: ") + (request.logResponseBody
                                                  ? Redaction::text(Redaction::masked(failure.body()))
                                                  : QStringLiteral("(not logged)"));
    m_log.debug(line);
}
