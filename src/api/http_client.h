#pragma once

#include "api/http_interceptor.h"
#include "api/http_request.h"
#include "api/http_response.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

class HttpRequestLogger;
class QNetworkAccessManager;

// Every phase of a request has a limit; a service that accepts and never
// answers ends in a time-out failure instead of waiting for ever.
struct HttpClientOptions {
    // From the start of a request with a body until the connection carries it
    // (for a request without body the receive limit covers this, see below).
    std::chrono::milliseconds connectTimeout{15000};
    // While the request body is being sent, between two progress steps, so a
    // long upload ends only when it stops moving.
    std::chrono::milliseconds sendTimeout{15000};
    // From the end of sending (for a request without body: from the start)
    // until the reply starts, and between two chunks of it.
    std::chrono::milliseconds receiveTimeout{15000};
    // The largest reply body taken, by its Content-Length and while it arrives.
    qint64 maxReplyBytes = 16 * 1024 * 1024;
    // From the start until the whole reply has arrived, however steadily it
    // moves, for every request that sends no file.
    std::chrono::milliseconds overallTimeout{60000};
};

// An HTTP client over one QNetworkAccessManager of the creating thread, with
// time-outs, cancellation, hooks, JSON bodies and decoding, and multipart
// uploads with progress. Copies share the manager and hooks; a call keeps
// them alive until it ends, so the client may go away while calls run.
//
// A call completes with the reply when its status is from 200 to 299 and
// throws HttpFailure otherwise: badResponse with the status and decoded body,
// connectionTimeout / sendTimeout / receiveTimeout (also past the overall
// limit), cancelled, badCertificate, connectionError or unknown (also for a
// reply larger than maxReplyBytes and for a redirect to another origin).
// Failure messages never hold the address.
//
// A redirect is followed only to the request's own origin (scheme, host and
// port), so the request's headers (the bearer token) and body (a password)
// never go to another host, nor from https to http.
class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    QCoro::Task<HttpResponse> send(HttpRequest request) const;

    const HttpClientOptions &options() const;
    // The client's request logger, when it has one.
    std::shared_ptr<const HttpRequestLogger> requestLogger() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
