/*
 * Turns the item's place in its window into a bottom clearance claim in the shared Toasts. Changes
 * of geometry, parent, scene and visibility, and the signals that follow() connects, end in
 * refresh(), which claims anew or releases. The claim is keyed by this item's address, so the
 * destructor has to release it.
 */
#include "ui/components/toast_clearance.h"

#include "ui/components/toasts.h"

#include <QQuickWindow>

ToastClearance::ToastClearance(QQuickItem *parent)
    : QQuickItem(parent)
{
}

ToastClearance::~ToastClearance()
{
    Toasts::instance().releaseBottomClearance(this);
}

void ToastClearance::componentComplete()
{
    QQuickItem::componentComplete();
    follow();
    refresh();
}

void ToastClearance::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    refresh();
}

void ToastClearance::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemParentHasChanged || change == ItemVisibleHasChanged) {
        follow();
        refresh();
    }
}

void ToastClearance::refresh()
{
    QQuickWindow *shownIn = window();
    if (!isComponentComplete() || !shownIn || !isVisible()) {
        Toasts::instance().releaseBottomClearance(this);
        return;
    }
    // In a window 600 high, with the item's top at scene y 540, the claim is 60.
    Toasts::instance().claimBottomClearance(this, shownIn->height() - mapToScene(QPointF(0, 0)).y());
}

void ToastClearance::follow()
{
    // Old connections go first; otherwise a former window or ancestor would still trigger
    // refresh(), and repeated calls would add duplicates.
    for (const QMetaObject::Connection &connection : std::as_const(m_followed)) {
        disconnect(connection);
    }
    m_followed.clear();
    if (QQuickWindow *shownIn = window()) {
        m_followed << connect(shownIn, &QWindow::heightChanged, this, &ToastClearance::refresh);
    }
    for (QQuickItem *ancestor = parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        m_followed << connect(ancestor, &QQuickItem::yChanged, this, &ToastClearance::refresh);
    }
}
