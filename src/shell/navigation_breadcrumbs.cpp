/*
 * Turns each route change into a breadcrumb, then tells the same reporter which route was entered,
 * under the same name as the breadcrumb's "to".
 */
#include "shell/navigation_breadcrumbs.h"

#include "shell/error_reporter.h"

namespace {

QString nameOf(const RouteSnapshot &route)
{
    // Unnamed routes fall back to their pattern, such as "/match/:id".
    return route.name.isEmpty() ? route.pattern : route.name;
}

QVariantMap argumentsOf(const RouteSnapshot &route)
{
    QVariantMap arguments = route.pathParameters;
    // On a shared key the query value replaces the path value.
    arguments.insert(route.queryParameters);
    return arguments;
}

} // namespace

void NavigationBreadcrumbs::didChange(const RouteChange &change)
{
    QVariantMap data{{QStringLiteral("state"), RouteChange::kindName(change.kind)},
                     {QStringLiteral("to"), nameOf(change.current)},
                     {QStringLiteral("arguments"), argumentsOf(change.current)}};
    // The first navigation has no "from" entry.
    if (change.previous)
        data.insert(QStringLiteral("from"), nameOf(*change.previous));
    ErrorReporter &reporter = ErrorReporter::instance();
    reporter.addBreadcrumb(QStringLiteral("navigation"), change.current.location, QStringLiteral("info"),
                           data);
    reporter.enterRoute(nameOf(change.current));
}
