/*
 * Empty default hooks, so a subclass overrides just the events it needs.
 */
#include "api/http_interceptor.h"

void HttpInterceptor::onRequest(const HttpRequest &) {}
void HttpInterceptor::onResponse(const HttpResponse &) {}
void HttpInterceptor::onError(HttpFailure &, const HttpRequest &) {}
