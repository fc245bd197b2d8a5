#pragma once

#include "shell/breadcrumb.h"

#include <QList>
#include <QMutex>

// The newest breadcrumbs, oldest first; adding to a full ring drops the
// oldest. Safe to use from any thread.
class BreadcrumbRing {
public:
    static constexpr qsizetype capacity = 100;

    void add(Breadcrumb breadcrumb);
    QList<Breadcrumb> snapshot() const;
    // Like snapshot, but gives up (with an empty list) when another thread
    // holds the ring longer than the limit: used while the process is ending.
    QList<Breadcrumb> snapshotWithin(int timeoutMs) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<Breadcrumb> m_items;
};
