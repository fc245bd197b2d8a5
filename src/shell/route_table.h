#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

struct RouteMatch;

// One route of the application: where it lives and which page it shows.
struct RouteDefinition {
    // A rule a route applies to its own match before it is shown: the
    // location to go to instead, or none to stay.
    using Redirect = std::function<std::optional<QString>(const RouteMatch &match, const QVariant &extra)>;

    // The full path, ":name" segments being path parameters ("/match/:id").
    QString pattern;
    // Empty for a route that is reached only by its path.
    QString name;
    // The class name of the page the view builds ("HomeUserPage").
    QString pageKey;
    // The QML module that holds the page ("Quorvane.Matches") and its file there ("HomeUserPage.qml").
    QString pageModule;
    QString pageFile;
    // Signed-in routes live in the shell with the signed-in scaffold.
    bool inShell = false;
    // The signed-out scaffold's back bar and scrolling; signed-in routes leave both off.
    bool backBar = false;
    bool scrolls = false;
    // The pattern of the route a child route sits on after `go`; empty for top-level routes.
    QString parent;
    Redirect redirect;

    QStringList segments() const;
    // The page's file among the QML modules' resources; empty for a route without a page file.
    QUrl pageUrl() const;
};

// A location set against the route table. The query parameters and the path
// are known for every location; the route and its path parameters only when
// one matched.
struct RouteMatch {
    const RouteDefinition *route = nullptr;
    QString location;
    // The path as written in the location, before the query.
    QString path;
    QVariantMap pathParameters;
    QVariantMap queryParameters;

    bool matched() const { return route != nullptr; }
};

class RouteTable {
public:
    explicit RouteTable(QList<RouteDefinition> routes);

    // Every route of the application, signed-out routes first, then the
    // shell's in their order. The developer page "/dev" exists only in debug builds.
    static const RouteTable &application();

    const QList<RouteDefinition> &routes() const { return m_routes; }
    const RouteDefinition *byPattern(const QString &pattern) const;
    const RouteDefinition *byName(const QString &name) const;

    // Path and query parameters are percent-decoded ("+" in the query reads as a blank).
    RouteMatch match(const QString &location) const;

    // The location of a named route with its parameters percent-encoded;
    // none when the name is unknown or a path parameter is missing.
    std::optional<QString> locationOf(const QString &name, const QVariantMap &pathParameters = {},
                                      const QVariantMap &queryParameters = {}) const;
    // The pattern filled with the parameters; none when one is missing.
    static std::optional<QString> fill(const RouteDefinition &route, const QVariantMap &pathParameters);

    // The path of a location: what stands before its query or fragment.
    static QString pathOf(const QString &location);

private:
    QList<RouteDefinition> m_routes;
};
