#pragma once

#include "api/http_interceptor.h"
#include "core/logger.h"

// Writes each request, reply and failure of one client to a logger instance of
// its own at debug level. Secret headers, body keys and query values are
// masked (see Redaction), and a request that turns off body logging has its
// bodies left out entirely.
class HttpRequestLogger : public HttpInterceptor {
public:
    // The lines kept in the history, the newest ones. A client lives as long
    // as its service, and a repository's service makes a request per event
    // (a flood of friend requests reads a sender each): no page shows them,
    // and a longer history would keep thousands of small lines spread over
    // the heap such a flood used.
    static constexpr qsizetype historyLimit = 50;

    HttpRequestLogger();

    void onRequest(const HttpRequest &request) override;
    void onResponse(const HttpResponse &response) override;
    void onError(HttpFailure &failure, const HttpRequest &request) override;

    const Logger &log() const { return m_log; }

private:
    Logger m_log;
};
