/*
 * Watches a container's children and restacks them by height on screen. A child added, removed or
 * moved leads to arrangeLater(), which gathers a burst of changes into one queued arrange().
 */
#include "ui/components/reading_order.h"

#include <QMetaObject>

#include <algorithm>

void ReadingOrder::setContainer(QQuickItem *container)
{
    if (m_container == container)
        return;
    if (m_container) {
        disconnect(m_container, nullptr, this, nullptr);
        // The children hold connections of their own, so leaving the container alone would not
        // silence them.
        for (QQuickItem *child : m_container->childItems())
            disconnect(child, nullptr, this, nullptr);
    }
    m_container = container;
    if (m_container) {
        connect(m_container, &QQuickItem::childrenChanged, this, &ReadingOrder::follow);
        follow();
    }
    emit containerChanged();
}

void ReadingOrder::follow()
{
    // This runs again at each change of the children; the unique connection keeps those already
    // followed from being connected twice.
    for (QQuickItem *child : m_container->childItems())
        connect(child, &QQuickItem::yChanged, this, &ReadingOrder::arrangeLater, Qt::UniqueConnection);
    arrangeLater();
}

// A list places a new delegate after adding it, and moves many at once when
// rows come or go: one pass after the list's own work is enough.
void ReadingOrder::arrangeLater()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            // The container may have been destroyed or unset while the call was queued.
            if (m_container)
                arrange(m_container);
        },
        Qt::QueuedConnection);
}

void ReadingOrder::arrange(QQuickItem *container)
{
    const QList<QQuickItem *> children = container->childItems();
    QList<QQuickItem *> sorted = children;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->y() < b->y(); });
    if (sorted == children)
        return;
    // The first item stays and each other is put right behind its predecessor. Children a, b, c at
    // y 200, 100, 0 sort to c, b, a: the list goes from a, b, c to a, c, b and then c, b, a.
    for (qsizetype index = 1; index < sorted.size(); ++index)
        sorted.at(index)->stackAfter(sorted.at(index - 1));
}
