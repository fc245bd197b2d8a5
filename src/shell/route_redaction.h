#pragma once

#include "shell/route_observer.h"
#include "shell/route_table.h"

// Keeps the password-reset token of "/auth/recover-password-token/:token" out
// of log lines and observers: wherever a location or a route's parameters
// would carry it, "[REDACTED]" stands instead. The page itself still gets the
// token through the router's path parameters.
class RouteRedaction {
public:
    static const QString &mark();

    // Everything after the reset prefix is replaced, so a malformed reset
    // path with extra segments is covered too.
    static QString path(const QString &path);
    static QString location(const QString &location);
    static QVariantMap pathParameters(const RouteDefinition *route, QVariantMap parameters);
    static RouteSnapshot snapshot(const RouteMatch &match);
};
