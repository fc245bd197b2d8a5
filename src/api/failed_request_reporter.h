#pragma once

#include "api/http_interceptor.h"

#include <QJsonValue>
#include <QList>

#include <memory>

// What error reporting receives about a failed request: the address without
// a person's data, the secret headers left out, every secret key removed
// from the request's body, and of the reply's body only its summary (see
// Redaction::reportedUrl and Redaction::replySummary).
struct FailedRequestReport {
    QString method;
    QString url;
    int status = 0;
    QList<HttpRequest::Header> requestHeaders;
    QJsonValue requestBody;
    // Redaction::replySummary of the reply's body.
    QJsonValue responseBody;
};

// Where failed-request reports go; error reporting installs one. Without one,
// reports are dropped, as with error reporting turned off.
class FailedRequestSink {
public:
    virtual ~FailedRequestSink() = default;
    virtual void sendFailedRequest(const FailedRequestReport &report) = 0;
};

// The first hook of a UserService client: reports every reply with a status
// from 500 to 599, for any address, to the process-wide sink.
class FailedRequestReporter : public HttpInterceptor {
public:
    void onError(HttpFailure &failure, const HttpRequest &request) override;

    // Used on the UI thread, like the clients that report.
    static void setSink(std::shared_ptr<FailedRequestSink> sink);
    static FailedRequestReport reportFor(const HttpFailure &failure, const HttpRequest &request);
};
