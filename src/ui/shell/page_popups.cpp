#include "ui/shell/page_popups.h"

#include <QMetaObject>
#include <QQuickItem>

PagePopups *PagePopups::create(QQmlEngine *, QJSEngine *)
{
    return new PagePopups;
}

namespace {

bool inside(const QQuickItem *item, const QQuickItem *page)
{
    return item && (item == page || page->isAncestorOf(item));
}

// Whether the item that declared `popup`, or any item above it in the object
// tree, lies inside `page`. Many popups move to the overlay as they open, so
// their parent item says nothing of the page they belong to.
bool declaredWithin(const QObject *popup, const QQuickItem *page)
{
    if (inside(popup->property("parent").value<QQuickItem *>(), page))
        return true;
    for (const QObject *owner = popup->parent(); owner; owner = owner->parent()) {
        if (inside(qobject_cast<const QQuickItem *>(owner), page))
            return true;
    }
    return false;
}

} // namespace

int PagePopups::closeAll(QQuickItem *page, QQuickItem *overlay)
{
    if (!page || !overlay)
        return 0;
    int closed = 0;
    // Each item of the overlay is the visual item of one popup, owned by it.
    for (QQuickItem *shown : overlay->childItems()) {
        QObject *popup = shown->parent();
        if (!popup || !popup->inherits("QQuickPopup") || !popup->property("visible").toBool())
            continue;
        if (!declaredWithin(popup, page))
            continue;
        QMetaObject::invokeMethod(popup, "close");
        ++closed;
    }
    return closed;
}
