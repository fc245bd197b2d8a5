#include "ui/components/paging_zone.h"

#include "core/state_holder_base.h"
#include "state/record_list_model.h"

PagingZone::PagingZone(std::function<void()> ask, QObject *parent)
    : QObject(parent)
    , m_ask(std::move(ask))
{
    m_again.setSingleShot(true);
    m_again.setInterval(int(StateHolderBase::throttleWindowMilliseconds) * 2);
    connect(&m_again, &QTimer::timeout, this, &PagingZone::askAgain);
}

PagingZone::~PagingZone()
{
    if (m_model)
        m_model->setPaging({}, {});
}

void PagingZone::follow(StateHolderBase *holder)
{
    disconnect(m_dropped);
    m_again.stop();
    m_holder = holder;
    if (holder)
        m_dropped = connect(holder, &StateHolderBase::eventDropped, this, [this] {
            if (m_inZone)
                m_again.start();
        });
}

void PagingZone::serve(RecordListModel *model, std::function<bool()> hasMore)
{
    disconnect(m_pageArrived);
    leave();
    if (m_model && m_model != model)
        m_model->setPaging({}, {});
    m_model = model;
    model->setPaging(std::move(hasMore), [this] { enter(); });
    // The view asks again once it reaches the new last row.
    m_pageArrived = connect(model, &QAbstractItemModel::rowsInserted, this,
                            [this, model](const QModelIndex &, int, int last) {
                                if (last == model->rowCount() - 1)
                                    leave();
                            });
}

void PagingZone::track(double offset, double maximumExtent)
{
    if (reached(offset, maximumExtent))
        enter();
    else
        leave();
}

bool PagingZone::reached(double offset, double maximumExtent)
{
    return maximumExtent > 0 && offset >= 0.9 * maximumExtent;
}

void PagingZone::enter()
{
    m_inZone = true;
    m_ask();
}

void PagingZone::leave()
{
    m_inZone = false;
    m_again.stop();
}

void PagingZone::askAgain()
{
    if (m_inZone && m_holder)
        m_ask();
}
