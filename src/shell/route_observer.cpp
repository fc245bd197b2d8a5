/*
 * Gives each kind of route change its word for reports; a value outside the enumeration reads as
 * "go".
 */
#include "shell/route_observer.h"

QString RouteChange::kindName(Kind kind)
{
    switch (kind) {
    case Kind::push:
        return QStringLiteral("push");
    case Kind::pop:
        return QStringLiteral("pop");
    case Kind::replace:
        return QStringLiteral("replace");
    case Kind::go:
        return QStringLiteral("go");
    }
    return QStringLiteral("go");
}
