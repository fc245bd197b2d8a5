#pragma once

#include "api/failed_request_reporter.h"
#include "core/failures.h"

#include <QJsonObject>

#include <optional>

// The keys that an error report carries about a failed request that got a
// reply: "response_statusCode", "response_data" (Redaction::replySummary of
// the body: its length and the service's codes, or null), "request_url"
// (Redaction::reportedUrl) and, for a body that is a map,
// "backend_error_message": its "message" code, or its "error" code when
// "message" is absent.
namespace HttpReportContext {

// None for a failure without a reply.
std::optional<QJsonObject> fromFailure(const HttpFailure &failure);
// The reporter's report is already free of secrets.
QJsonObject fromReport(const FailedRequestReport &report);

} // namespace HttpReportContext
