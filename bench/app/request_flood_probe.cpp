/*
 * Counts live friend request events after a cue and then watches how memory settles. start
 * subscribes and lets the home finish, cue takes the baselines and asks for the flood, arrived
 * starts the sampling once the count is reached, and sample gathers the last figures. Heap figures
 * stand beside the resident size to tell live blocks from memory the allocator keeps.
 */
#include "request_flood_probe.h"

#include "live/live_event_bus.h"
#include "live/sockets_service.h"
#include "probe_report.h"
#include "process_memory.h"
#include "shell/background_service.h"

#include <cstdio>
#include <malloc.h>

namespace {

// The home's own loads end before the level is taken.
constexpr int homeSettleMs = 3000;
// How long the flood may take to arrive before the run counts as failed.
constexpr int arrivalTimeoutMs = 300000;

double heapInUseKb()
{
    // Adds blocks in use inside the arenas to those mapped separately: 3145728 and 1048576 bytes
    // give 4096.
    const struct mallinfo2 heap = mallinfo2();
    return double((heap.uordblks + heap.hblkhd) / 1024);
}

} // namespace

RequestFloodProbe::RequestFloodProbe(QQuickWindow *window, ProbePlan plan)
    : m_window(window)
    , m_plan(std::move(plan))
{
    m_sampling.setInterval(1000);
    connect(&m_sampling, &QTimer::timeout, this, &RequestFloodProbe::sample);
}

// Defined here because the header only forward declares LiveEventSubscription, and the unique_ptr
// needs the full type to delete it.
RequestFloodProbe::~RequestFloodProbe() = default;

void RequestFloodProbe::start()
{
    m_requests = backgroundService().bus().on(QStringLiteral("user:new_request_connection"));
    connect(m_requests.get(), &LiveEventSubscription::received, this, [this] {
        // Testing for equality makes arrived run once, even if further requests follow.
        if (++m_arrived == m_plan.floodEvents)
            arrived();
    });
    QTimer::singleShot(homeSettleMs, this, &RequestFloodProbe::cue);
}

void RequestFloodProbe::cue()
{
    // Requests seen while the home settled do not count towards the flood.
    m_arrived = 0;
    m_figures.insert(QStringLiteral("baselineRssKb"), ProcessMemory::residentKb());
    m_figures.insert(QStringLiteral("baselineHeapInUseKb"), heapInUseKb());
    // Printed after the baselines are read, so the flood cannot be part of them.
    const QByteArray line = QByteArrayLiteral("QUORVANE_BENCH_CUE ready\n");
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    m_stalls.restart();
    m_sinceCue.start();
    QTimer::singleShot(arrivalTimeoutMs, this, [this] {
        // The timer is not cancelled on success; this test makes it do nothing then.
        if (m_arrived < m_plan.floodEvents)
            report(QStringLiteral("%1 of %2 requests arrived").arg(m_arrived).arg(m_plan.floodEvents));
    });
}

void RequestFloodProbe::arrived()
{
    m_figures.insert(QStringLiteral("arrivedMs"), double(m_sinceCue.elapsed()));
    m_sampling.start();
}

void RequestFloodProbe::sample()
{
    m_settling.append(ProcessMemory::residentKb());
    // The timer fires each second, so 3 settle seconds mean three samples, and the third one ends
    // the run.
    if (m_settling.size() < m_plan.settleSeconds)
        return;
    m_sampling.stop();
    // Covers everything since the cue, the flood as well as the settling.
    m_figures.insert(QStringLiteral("stallMs"), double(m_stalls.worstMs()));
    m_figures.insert(QStringLiteral("peakRssKb"), m_stalls.peakRssKb());
    m_figures.insert(QStringLiteral("afterRssKb"), m_settling.last());
    m_figures.insert(QStringLiteral("settlingRssKb"), m_settling);
    // Whether what is kept is the heap's live blocks or free memory the allocator holds.
    m_figures.insert(QStringLiteral("heapInUseKb"), heapInUseKb());
    m_figures.insert(QStringLiteral("heapFreeKb"), double(mallinfo2().fordblks / 1024));
    report();
}

void RequestFloodProbe::report(const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    ProbeReport::end(m_figures, m_window, error);
}
