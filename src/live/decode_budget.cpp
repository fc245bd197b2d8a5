/*
 * Shares out a fixed number of bytes by ticket: acquire waits for its turn and for room, and the
 * Lease it returns gives the bytes back through release.
 */
#include "live/decode_budget.h"

#include <malloc.h>

#include <algorithm>

namespace {

constexpr qint64 trimAfterBytes = 16 * 1024 * 1024;

} // namespace

DecodeBudget::Lease::~Lease()
{
    if (m_budget)
        m_budget->release(m_cost);
}

qint64 DecodeBudget::peakHeld() const
{
    QMutexLocker locker(&m_mutex);
    return m_peak;
}

DecodeBudget::Lease DecodeBudget::acquire(qint64 cost)
{
    // A cost above the whole budget could not be granted and would block every later ticket: with
    // a budget of 64 MB, a cost of 100 MB is cut to 64.
    cost = std::clamp<qint64>(cost, 0, m_bytes);
    QMutexLocker locker(&m_mutex);
    const quint64 ticket = m_nextTicket++;
    while (ticket != m_serving || m_held + cost > m_bytes)
        m_changed.wait(&m_mutex);
    m_held += cost;
    m_grantedSinceTrim += cost;
    m_peak = std::max(m_peak, m_held);
    ++m_serving;
    // The next ticket may fit beside this one, so it has to look again now and not only after a
    // release.
    m_changed.wakeAll();
    return Lease(this, cost);
}

void DecodeBudget::release(qint64 cost)
{
    QMutexLocker locker(&m_mutex);
    m_held -= cost;
    m_changed.wakeAll();
    if (m_held > 0 || m_grantedSinceTrim < trimAfterBytes)
        return;
    m_grantedSinceTrim = 0;
    // Trimming can take a while, so other threads may acquire meanwhile.
    locker.unlock();
    malloc_trim(0);
}
