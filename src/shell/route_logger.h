#pragma once

#include "core/logger.h"
#include "shell/route_observer.h"

// Writes one debug entry per page opened or closed, with the route's name,
// its location and its arguments (path and query parameters), all redacted
// before they get here.
class RouteLogger : public RouteObserver {
public:
    explicit RouteLogger(Logger &logger);

    void didChange(const RouteChange &change) override;

    static QString describe(const RouteSnapshot &route);

private:
    Logger &m_logger;
};
