#pragma once

#include "api/http_interceptor.h"

// The last hook of a UserService client: a failure that carries a reply body
// gets the message "Backend Error [status]: " followed by the body as text
// (secret keys masked); kind, request and reply stay as they were.
class BackendErrorHook : public HttpInterceptor {
public:
    void onError(HttpFailure &failure, const HttpRequest &request) override;
};
