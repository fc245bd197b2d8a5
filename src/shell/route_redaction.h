#pragma once

#include "shell/route_observer.h"
#include "shell/route_table.h"

// Keeps the password-reset token of "/auth/recover-password-token/:token" and
// the user id of a profile ("/user/:id") out of log lines and observers (the
// navigation breadcrumbs of error reports): wherever a location or a route's
// parameters would carry them, "[REDACTED]" and ":id" stand instead. The pages
// themselves still get them through the router's path parameters.
class RouteRedaction {
public:
    static const QString &mark();

    // Everything after the reset or profile prefix is replaced, so a
    // malformed path with extra segments is covered too.
    static QString path(const QString &path);
    static QString location(const QString &location);
    static QVariantMap pathParameters(const RouteDefinition *route, QVariantMap parameters);
    static RouteSnapshot snapshot(const RouteMatch &match);
};
