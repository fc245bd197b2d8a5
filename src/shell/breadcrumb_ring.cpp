/*
 * Keeps a bounded list behind one mutex, which each method takes before touching the list; readers
 * get copies.
 */
#include "shell/breadcrumb_ring.h"

void BreadcrumbRing::add(Breadcrumb breadcrumb)
{
    QMutexLocker lock(&m_mutex);
    m_items.append(std::move(breadcrumb));
    // Each add brings one item, so one removal is enough: 101 become 100.
    if (m_items.size() > capacity)
        m_items.removeFirst();
}

QList<Breadcrumb> BreadcrumbRing::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

QList<Breadcrumb> BreadcrumbRing::snapshotWithin(int timeoutMs) const
{
    // A negative timeout would make tryLock wait without limit. No locker object is used here, so
    // the copy must be followed by the unlock by hand.
    if (!m_mutex.tryLock(timeoutMs))
        return {};
    QList<Breadcrumb> items = m_items;
    m_mutex.unlock();
    return items;
}

void BreadcrumbRing::clear()
{
    QMutexLocker lock(&m_mutex);
    m_items.clear();
}
