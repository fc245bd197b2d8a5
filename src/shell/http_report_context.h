#pragma once

#include "api/failed_request_reporter.h"
#include "core/failures.h"

#include <QJsonObject>

#include <optional>

// The keys that an error report carries about a failed request that got a
// reply: "response_statusCode", "response_data" (the body as text with its
// secret keys removed, or null), "request_url" (secret query values masked)
// and, for a body that is a map, "backend_error_message": its "message", or
// its "error" when "message" is absent.
namespace HttpReportContext {

// None for a failure without a reply.
std::optional<QJsonObject> fromFailure(const HttpFailure &failure);
// The reporter's report is already free of secrets.
QJsonObject fromReport(const FailedRequestReport &report);

} // namespace HttpReportContext
