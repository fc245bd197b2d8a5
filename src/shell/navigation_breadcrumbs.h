#pragma once

#include "shell/route_observer.h"

// Leaves one "navigation" breadcrumb of the error reporter per route change:
// the kind of change, the routes left and entered and their arguments, all as
// the router already redacted them. The reporter also learns the route
// entered, for its timings.
class NavigationBreadcrumbs : public RouteObserver {
public:
    void didChange(const RouteChange &change) override;
};
