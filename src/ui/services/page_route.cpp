/*
 * Copies the router's parameters and extra once, at construction, so later navigation does not
 * change them.
 */
#include "ui/services/page_route.h"

#include "shell/router.h"
#include "shell/service_locator.h"

PageRoute::PageRoute(QObject *parent)
    : QObject(parent)
{
    if (const Router *router = ServiceLocator::instance().find<Router>()) {
        m_pathParameters = router->pathParameters();
        m_extra = router->extra();
    }
}
