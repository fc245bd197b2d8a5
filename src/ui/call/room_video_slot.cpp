/*
 * Keeps a video's placement in the room client in step with this item. Changes to its own
 * geometry, visibility, scene, radius or ancestors all end in place, which recomputes both
 * rectangles from the current scene. Hiding is the same placeVideo call with empty rectangles.
 * Without a sid, a holder or a room, nothing is sent.
 */
#include "ui/call/room_video_slot.h"

#include "call/livekit_bloc.h"
#include "shell/service_locator.h"

RoomVideoSlot::RoomVideoSlot(QQuickItem *parent)
    : QQuickItem(parent)
    , m_holder(ServiceLocator::instance().find<LivekitBloc>())
{
}

RoomVideoSlot::~RoomVideoSlot()
{
    hide(m_sid);
}

void RoomVideoSlot::setPublicationSid(const QString &sid)
{
    if (sid == m_sid)
        return;
    // The old video is hidden while its sid is still known; place only deals with the current one.
    hide(m_sid);
    m_sid = sid;
    emit publicationSidChanged();
    place();
}

void RoomVideoSlot::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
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
    if (change == ItemParentHasChanged)
        followAncestors();
    if (change == ItemVisibleHasChanged || change == ItemSceneChange || change == ItemParentHasChanged)
        place();
}

void RoomVideoSlot::followAncestors()
{
    // The old connections go first, or former ancestors would keep triggering place and remaining
    // ones would do so twice.
    for (const QMetaObject::Connection &connection : std::as_const(m_ancestorConnections))
        disconnect(connection);
    m_ancestorConnections.clear();
    for (QQuickItem *item = parentItem(); item; item = item->parentItem()) {
        // geometryChange reports only this item's own geometry, relative to its parent, so scene
        // movement caused by an ancestor has to be watched here.
        for (auto moved : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                           &QQuickItem::heightChanged, &QQuickItem::scaleChanged})
            m_ancestorConnections << connect(item, moved, this, &RoomVideoSlot::place);
        m_ancestorConnections << connect(item, &QQuickItem::clipChanged, this, &RoomVideoSlot::place);
        m_ancestorConnections << connect(item, &QQuickItem::parentChanged, this, [this] {
            followAncestors();
            place();
        });
    }
}

QRectF RoomVideoSlot::visibleSceneRect() const
{
    QRectF rect = mapRectToScene(boundingRect());
    // A slot covering y 0 to 100 under an ancestor that clips to y 60 to 200 keeps 60 to 100. The
    // walk stops once nothing is left.
    for (const QQuickItem *item = parentItem(); item && !rect.isEmpty(); item = item->parentItem()) {
        if (item->clip())
            rect = rect.intersected(item->mapRectToScene(item->boundingRect()));
    }
    return rect.isEmpty() ? QRectF() : rect;
}

void RoomVideoSlot::place()
{
    if (m_sid.isEmpty() || !m_holder || !m_holder->room())
        return;
    if (!isVisible() || !window()) {
        m_holder->room()->placeVideo(m_sid, {}, {}, 0);
        return;
    }
    m_holder->room()->placeVideo(m_sid, mapRectToScene(boundingRect()), visibleSceneRect(), m_cornerRadius);
}

void RoomVideoSlot::hide(const QString &sid)
{
    if (!sid.isEmpty() && m_holder && m_holder->room())
        m_holder->room()->placeVideo(sid, {}, {}, 0);
}
