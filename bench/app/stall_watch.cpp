/*
 * Measures event loop stalls as gaps between timer ticks, and tracks peak memory at a slower pace.
 */
#include "stall_watch.h"

#include "process_memory.h"

StallWatch::StallWatch(QObject *parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StallWatch::tick);
    m_timer.start(5);
    restart();
}

void StallWatch::restart()
{
    m_worstMs = 0;
    m_peakRssKb = ProcessMemory::residentKb();
    m_sinceTick.start();
    m_sinceSample.start();
}

void StallWatch::tick()
{
    // Reads the gap and restarts the clock in one call. A 200 ms block shows as roughly 200, an
    // idle loop as about 5.
    m_worstMs = std::max(m_worstMs, m_sinceTick.restart());
    if (m_sinceSample.elapsed() >= 50) {
        m_sinceSample.restart();
        m_peakRssKb = std::max(m_peakRssKb, ProcessMemory::residentKb());
    }
}
