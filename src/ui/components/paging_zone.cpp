/*
 * Joins a list's position to the callback that asks for the next page. The request comes either
 * from the served model or from track().
 */
#include "ui/components/paging_zone.h"

#include "state/record_list_model.h"

PagingZone::PagingZone(std::function<void()> ask, QObject *parent)
    : QObject(parent)
    , m_ask(std::move(ask))
{
}

PagingZone::~PagingZone()
{
    // The model's callback captures this zone, so it must be cleared before the zone goes.
    if (m_model)
        m_model->setPaging({}, {});
}

void PagingZone::serve(RecordListModel *model, std::function<bool()> hasMore)
{
    if (m_model && m_model != model)
        m_model->setPaging({}, {});
    m_model = model;
    model->setPaging(std::move(hasMore), [this] { m_ask(); });
}

void PagingZone::track(double offset, double maximumExtent)
{
    if (reached(offset, maximumExtent))
        m_ask();
}

bool PagingZone::reached(double offset, double maximumExtent)
{
    // With an extent of 1000 this holds from offset 900 on.
    return maximumExtent > 0 && offset >= 0.9 * maximumExtent;
}
