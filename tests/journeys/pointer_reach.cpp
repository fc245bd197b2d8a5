/*
 * Predicts where a pointer event would land by reading the item tree, without sending an event.
 * missReason first rules out points outside the window or cut off by a clipping ancestor, then
 * lets Walk search from the window's root for the item that takes the point, and compares that
 * item with the target by ancestry. No state is kept between calls, so an answer holds only while
 * the tree stays as it was read.
 */
#include "journeys/pointer_reach.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

// An item holds itself, because the climb starts at `item`; missReason relies on this when the
// taker is the target.
bool holds(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *up = item; up; up = up->parentItem()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

bool modalPopupShows(const QQuickWindow *window)
{
    // A popup is a QObject but not an item, so childItems() would never list it.
    const QList<QObject *> objects = window->findChildren<QObject *>();
    return std::any_of(objects.cbegin(), objects.cend(), [](const QObject *object) {
        return object->inherits("QQuickPopup") && object->property("visible").toBool() &&
               object->property("modal").toBool();
    });
}

// A handler that takes a left press: hover and wheel handlers only watch.
bool takingHandler(const QObject *object)
{
    if (!object->inherits("QQuickPointerHandler") || object->inherits("QQuickHoverHandler") ||
        object->inherits("QQuickWheelHandler") || !object->property("enabled").toBool())
        return false;
    // A handler without this property gives an invalid variant and counts as taking; one set to
    // the right button alone (2 & 1 = 0) does not.
    const QVariant buttons = object->property("acceptedButtons");
    return !buttons.isValid() || (buttons.toInt() & Qt::LeftButton);
}

// Types that take presses with their own event handling.
bool pressTakingType(const QQuickItem *item)
{
    return item->inherits("QQuickControl") || item->inherits("QQuickMouseArea") ||
           item->inherits("QQuickFlickable") || item->inherits("QQuickTextInput") ||
           item->inherits("QQuickTextEdit") || item->inherits("QQuickPopupItem");
}

bool takesPointer(const QQuickItem *item, bool modal)
{
    if (item->inherits("QQuickOverlay"))
        return modal;
    const QObjectList children = item->children();
    // Hover and wheel handlers count here too: a plain item with only a hover handler is
    // `handled`, yet ends up taking nothing.
    const bool handled = std::any_of(children.cbegin(), children.cend(), [](const QObject *child) {
        return child->inherits("QQuickPointerHandler");
    });
    const bool buttons = item->acceptedMouseButtons() & Qt::LeftButton;
    // A pointer handler makes its item accept every button, so that the
    // handlers decide: such an item takes a press only by a handler that does,
    // or by its own type's handling.
    if (!handled)
        return buttons;
    return (buttons && pressTakingType(item)) ||
           std::any_of(children.cbegin(), children.cend(), takingHandler);
}

// The children in the order they are drawn: by z, then in their own order.
QList<QQuickItem *> paintOrder(const QQuickItem *item)
{
    QList<QQuickItem *> children = item->childItems();
    // The sort must be stable, since siblings of equal z keep their order: A(0), B(1), C(0)
    // becomes A, C, B, and taker tries B, C, A.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    return children;
}

struct Walk {
    QPointF scenePoint;
    const QQuickItem *target;
    bool modal;

    bool contains(const QQuickItem *item) const { return item->contains(item->mapFromScene(scenePoint)); }

    // The topmost item under the point that takes the pointer, or the target
    // itself where it is reached: a press on a disabled control still lands on it.
    QQuickItem *taker(QQuickItem *item) const
    {
        if (!item->isVisible())
            return nullptr;
        const bool inside = contains(item);
        if (item == target && inside)
            return item;
        // Without clipping, children may reach beyond their parent, so they are searched even when
        // the point is outside it.
        if (!item->isEnabled() || (item->clip() && !inside))
            return nullptr;
        const QList<QQuickItem *> children = paintOrder(item);
        // Both loops share this iterator, because children with negative z are drawn behind their
        // parent. For z of -1, 0 and 2 the order is 2, 0, the item itself, -1.
        auto child = children.crbegin();
        for (; child != children.crend() && (*child)->z() >= 0; ++child) {
            if (QQuickItem *found = taker(*child))
                return found;
        }
        if (inside && takesPointer(item, modal))
            return item;
        for (; child != children.crend(); ++child) {
            if (QQuickItem *found = taker(*child))
                return found;
        }
        return nullptr;
    }
};

QQuickItem *rootOf(QQuickWindow *window)
{
    QQuickItem *content = window->contentItem();
    return content->parentItem() ? content->parentItem() : content;
}

} // namespace

QString PointerReach::missReason(QQuickWindow *window, QQuickItem *target, QPointF scenePoint)
{
    if (!QRectF(0, 0, window->width(), window->height()).contains(scenePoint))
        return QStringLiteral("the point (%1, %2) lies outside the window (%3 x %4)")
            .arg(scenePoint.x())
            .arg(scenePoint.y())
            .arg(window->width())
            .arg(window->height());
    // This must precede the walk, which skips a clipped target: finding no taker would then read
    // as reached.
    for (const QQuickItem *up = target->parentItem(); up; up = up->parentItem()) {
        if (up->clip() && !up->contains(up->mapFromScene(scenePoint)))
            return QStringLiteral("the point (%1, %2) lies outside the shown part of %3")
                .arg(scenePoint.x())
                .arg(scenePoint.y())
                .arg(describe(up));
    }
    const Walk walk{scenePoint, target, modalPopupShows(window)};
    const QQuickItem *taker = walk.taker(rootOf(window));
    // A label inside a button passes when the button takes the press; a sibling drawn over it does
    // not.
    if (!taker || holds(target, taker) || holds(taker, target))
        return {};
    return QStringLiteral("%1 lies over the point (%2, %3) and would take it")
        .arg(describe(taker))
        .arg(scenePoint.x())
        .arg(scenePoint.y());
}

QString PointerReach::describe(const QQuickItem *item)
{
    const auto nameOf = [](const QQuickItem *named) {
        return named->objectName().isEmpty() ? QString::fromLatin1(named->metaObject()->className())
                                             : named->objectName();
    };
    QString described = nameOf(item);
    // An unnamed QQuickText inside "loginSubmit" becomes "QQuickText in loginSubmit"; without a
    // named ancestor the item's own name stands alone.
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->objectName().isEmpty())
            return described + QStringLiteral(" in ") + up->objectName();
    }
    return described;
}
