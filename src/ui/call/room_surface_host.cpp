/*
 * Registers this item as the web engine factory's host once QML has finished building it.
 */
#include "ui/call/room_surface_host.h"

#include "call/web_engine_room_client.h"

RoomSurfaceHost::RoomSurfaceHost(QQuickItem *parent)
    : QQuickItem(parent)
{
}

RoomSurfaceHost::~RoomSurfaceHost()
{
    // Another host may have registered since; that one must stay.
    if (WebEngineRoomClientFactory::host() == this)
        WebEngineRoomClientFactory::setHost(nullptr);
}

void RoomSurfaceHost::componentComplete()
{
    QQuickItem::componentComplete();
    WebEngineRoomClientFactory::setHost(this);
}
