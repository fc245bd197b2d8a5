/*
 * Tells the room where in the scene to draw the video named by m_sid. place() sends the item's
 * rectangle after a change of the id, the item's geometry, its visibility or its window, and
 * hide() sends an empty one. An id must be hidden before it is replaced, since later calls name
 * only the new one.
 */
#include "ui/room/room_video_slot.h"

#include "room/livekit_bloc.h"
#include "shell/service_locator.h"

RoomVideoSlot::RoomVideoSlot(QQuickItem *parent)
    : QQuickItem(parent)
    , m_holder(ServiceLocator::instance().find<LivekitBloc>())
{
}

RoomVideoSlot::~RoomVideoSlot() { hide(m_sid); }

void RoomVideoSlot::setPublicationSid(const QString &sid)
{
    if (sid == m_sid)
        return;
    hide(m_sid);
    m_sid = sid;
    emit publicationSidChanged();
    place();
}

void RoomVideoSlot::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    place();
}

void RoomVideoSlot::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        place();
}

void RoomVideoSlot::place()
{
    if (m_sid.isEmpty() || !m_holder || !m_holder->room())
        return;
    // A hidden item, or one outside a window, sends an empty rectangle.
    const QRectF rect = isVisible() && window() ? mapRectToScene(boundingRect()) : QRectF();
    m_holder->room()->placeVideo(m_sid, rect);
}

void RoomVideoSlot::hide(const QString &sid)
{
    if (!sid.isEmpty() && m_holder && m_holder->room())
        m_holder->room()->placeVideo(sid, {});
}
