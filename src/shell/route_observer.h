#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// A page as observers see it: the password-reset token is already replaced
// by "[REDACTED]" in the location and the parameters.
struct RouteSnapshot {
    // The route's name; empty for an unnamed route or a location that matches none.
    QString name;
    QString pattern;
    QString location;
    QVariantMap pathParameters;
    QVariantMap queryParameters;
};

struct RouteChange {
    enum class Kind { push, pop, replace, go };

    Kind kind = Kind::go;
    // None before the first navigation.
    std::optional<RouteSnapshot> previous;
    RouteSnapshot current;

    static QString kindName(Kind kind);
};

// Told of every change of the router's top page, after the change.
class RouteObserver {
public:
    virtual ~RouteObserver() = default;
    virtual void didChange(const RouteChange &change) = 0;
};
