#include "ui/components/paging_zone.h"

#include "core/state_holder_base.h"

PagingZone::PagingZone(std::function<void()> ask, QObject *parent)
    : QObject(parent)
    , m_ask(std::move(ask))
{
    m_again.setSingleShot(true);
    m_again.setInterval(int(StateHolderBase::throttleWindowMilliseconds) * 2);
    connect(&m_again, &QTimer::timeout, this, &PagingZone::askAgain);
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

void PagingZone::scrolled(double offset, double maximumExtent)
{
    m_inZone = reached(offset, maximumExtent);
    if (m_inZone)
        m_ask();
    else
        m_again.stop();
}

bool PagingZone::reached(double offset, double maximumExtent)
{
    return maximumExtent > 0 && offset >= 0.9 * maximumExtent;
}

void PagingZone::askAgain()
{
    if (m_inZone && m_holder)
        m_ask();
}
