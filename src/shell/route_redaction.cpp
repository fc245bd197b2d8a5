/*
 * Masks the variable part of two personal routes, using one table for both plain locations and
 * matched parameters. A location is masked by its path prefix, so it needs no matched route, while
 * parameters are masked by the exact pattern of the route. The snapshot applies both to a match
 * and is what observers receive. A new personal route needs only a new table entry.
 */
#include "shell/route_redaction.h"

namespace {

// A route of the client whose location carries a secret or names a person,
// and what stands for its variable part: the reset token, the user id of a
// profile.
struct PersonalRoute {
    QString pattern;
    QString parameter;
    QString mark;

    // Cuts the parameter and its colon off the end, so the parameter must come last: "/user/:id"
    // gives "/user/".
    QString prefix() const { return pattern.left(pattern.size() - parameter.size() - 1); }
};

const QList<PersonalRoute> &personalRoutes()
{
    static const QList<PersonalRoute> routes{
        {QStringLiteral("/auth/recover-password-token/:token"), QStringLiteral("token"),
         RouteRedaction::mark()},
        {QStringLiteral("/user/:id"), QStringLiteral("id"), QStringLiteral(":id")},
    };
    return routes;
}

} // namespace

const QString &RouteRedaction::mark()
{
    static const QString text = QStringLiteral("[REDACTED]");
    return text;
}

QString RouteRedaction::path(const QString &path)
{
    for (const PersonalRoute &route : personalRoutes()) {
        const QString prefix = route.prefix();
        // Something must follow the prefix: "/user/42" becomes "/user/:id", while "/user/" stays.
        if (path.startsWith(prefix) && path.size() > prefix.size())
            return prefix + route.mark;
    }
    return path;
}

QString RouteRedaction::location(const QString &location)
{
    const QString locationPath = RouteTable::pathOf(location);
    // Only the path is masked, and the rest is put back: "/user/42?tab=1" becomes
    // "/user/:id?tab=1".
    return path(locationPath) + location.mid(locationPath.size());
}

QVariantMap RouteRedaction::pathParameters(const RouteDefinition *route, QVariantMap parameters)
{
    if (!route)
        return parameters;
    for (const PersonalRoute &personal : personalRoutes()) {
        // Only a parameter that is present is replaced, so none is added.
        if (route->pattern == personal.pattern && parameters.contains(personal.parameter))
            parameters.insert(personal.parameter, personal.mark);
    }
    return parameters;
}

RouteSnapshot RouteRedaction::snapshot(const RouteMatch &match)
{
    RouteSnapshot snapshot;
    if (match.route) {
        snapshot.name = match.route->name;
        snapshot.pattern = match.route->pattern;
    }
    snapshot.location = location(match.location);
    snapshot.pathParameters = pathParameters(match.route, match.pathParameters);
    snapshot.queryParameters = match.queryParameters;
    return snapshot;
}
