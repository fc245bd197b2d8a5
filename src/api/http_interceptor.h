#pragma once

#include "api/http_request.h"
#include "api/http_response.h"
#include "core/failures.h"

// A hook on an HTTP client. The client calls its hooks in the order they were
// added: every hook's onRequest before sending, then onResponse for a reply
// from 200 to 299 or onError for any failure. An error hook may replace the
// failure that later hooks and the caller see.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual void onRequest(const HttpRequest &request);
    virtual void onResponse(const HttpResponse &response);
    virtual void onError(HttpFailure &failure, const HttpRequest &request);
};
