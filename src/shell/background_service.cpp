/*
 * Looks up the SocketsService in the service locator on each call and hands out a reference.
 */
#include "shell/background_service.h"

#include "live/sockets_service.h"
#include "shell/service_locator.h"

SocketsService &backgroundService()
{
    return ServiceLocator::instance().get<SocketsService>();
}
