/*
 * Keeps the chosen platform ids in the order they were added and signals each change.
 */
#include "ui/components/platform_selection.h"

#include <algorithm>

void PlatformSelection::setIds(const QList<int> &ids)
{
    if (ids == m_ids) {
        return;
    }
    m_ids = ids;
    emit idsChanged();
}

void PlatformSelection::toggle(int platformId)
{
    if (m_ids.contains(platformId)) {
        // setIds() accepts duplicates, so all go at once: [5, 7, 5] becomes [7] after toggling 5.
        m_ids.removeAll(platformId);
    } else {
        m_ids.append(platformId);
    }
    emit idsChanged();
}

bool PlatformSelection::anySelected(const QList<int> &platformIds) const
{
    return std::any_of(platformIds.cbegin(), platformIds.cend(),
                       [this](int id) { return m_ids.contains(id); });
}
