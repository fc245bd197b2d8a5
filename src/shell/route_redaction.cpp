#include "shell/route_redaction.h"

namespace {

const QString resetPrefix = QStringLiteral("/auth/recover-password-token/");
const QString resetPattern = QStringLiteral("/auth/recover-password-token/:token");
const QString resetParameter = QStringLiteral("token");

} // namespace

const QString &RouteRedaction::mark()
{
    static const QString text = QStringLiteral("[REDACTED]");
    return text;
}

QString RouteRedaction::path(const QString &path)
{
    if (!path.startsWith(resetPrefix) || path.size() == resetPrefix.size())
        return path;
    return resetPrefix + mark();
}

QString RouteRedaction::location(const QString &location)
{
    const QString locationPath = RouteTable::pathOf(location);
    return path(locationPath) + location.mid(locationPath.size());
}

QVariantMap RouteRedaction::pathParameters(const RouteDefinition *route, QVariantMap parameters)
{
    if (route && route->pattern == resetPattern && parameters.contains(resetParameter))
        parameters.insert(resetParameter, mark());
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
