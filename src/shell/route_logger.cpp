/*
 * Logs page changes as "closed" and "opened" lines, the closed one first. The kind of change picks
 * the lines: a push only opens, a pop only closes, and a replace or go does both.
 */
#include "shell/route_logger.h"

#include <QStringList>

namespace {

QString argumentsText(const RouteSnapshot &route)
{
    QStringList items;
    // Path parameters come before query parameters, and a key found in both is listed twice; no
    // parameters give "{}".
    for (const QVariantMap &parameters : {route.pathParameters, route.queryParameters}) {
        for (auto item = parameters.cbegin(); item != parameters.cend(); ++item)
            items << item.key() + QStringLiteral(": ") + item.value().toString();
    }
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}

bool closesPrevious(RouteChange::Kind kind)
{
    return kind != RouteChange::Kind::push;
}
bool opensCurrent(RouteChange::Kind kind)
{
    return kind != RouteChange::Kind::pop;
}

} // namespace

RouteLogger::RouteLogger(Logger &logger)
    : m_logger(logger)
{
}

void RouteLogger::didChange(const RouteChange &change)
{
    if (change.previous && closesPrevious(change.kind))
        m_logger.debug(QStringLiteral("Route closed: ") + describe(*change.previous));
    if (opensCurrent(change.kind))
        m_logger.debug(QStringLiteral("Route opened: ") + describe(change.current));
}

QString RouteLogger::describe(const RouteSnapshot &route)
{
    const QString name = route.name.isEmpty() ? route.pattern : route.name;
    // The three texts are filled in one pass, so a "%2" inside a name is not taken for a
    // placeholder.
    return QStringLiteral("name \"%1\", location \"%2\", arguments %3")
        .arg(name, route.location, argumentsText(route));
}
