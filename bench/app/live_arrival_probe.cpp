/*
 * Opens a chat, prints a cue on stdout, and measures how the client copes with what then arrives:
 * the time until it shows, the longest stall, and the memory before, at the peak and after.
 * Depending on the plan it then opens the sender's chat, switches to another chat and back, or
 * stops there. The steps are chained through waitUntil(), which polls a condition and goes on or
 * reports the step that failed. The stall watch is restarted before each measured part, so its
 * figures must be read before the next one begins.
 */
#include "live_arrival_probe.h"

#include "probe_report.h"
#include "process_memory.h"
#include "shell/router.h"
#include "window_items.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>

LiveArrivalProbe::LiveArrivalProbe(QQuickWindow *window, Router &router, ProbePlan plan)
    : m_window(window)
    , m_router(router)
    , m_plan(std::move(plan))
{
}

void LiveArrivalProbe::start()
{
    // Without the menu entry in the window, the page is reached through its address.
    if (!click(QStringLiteral("menuChat")))
        m_router.go(QStringLiteral("/chat"));
    const QString entry = QStringLiteral("chatEntry_") + m_plan.peer;
    waitUntil([this, entry] { return WindowItems::find(m_window, entry) != nullptr; }, 30000,
              QStringLiteral("the chats page shows no conversation with ") + m_plan.peer,
              [this, entry] {
                  // The chats page finishes its own loads first.
                  QTimer::singleShot(1000, this, [this, entry] {
                      // Looked up again by name, since the page may have rebuilt the entry during
                      // the pause.
                      click(entry);
                      waitUntil([this] { return listShows(QStringLiteral("message:")); }, 30000,
                                QStringLiteral("the chat shows no message"), [this] { opened(); });
                  });
              });
}

void LiveArrivalProbe::waitUntil(const std::function<bool()> &ready, int timeoutMs, const QString &step,
                                 std::function<void()> then)
{
    auto *timer = new QTimer(this);
    const QDeadlineTimer deadline(timeoutMs);
    // Everything is captured by value because waitUntil() returns at once and its arguments are
    // gone when the timer fires.
    connect(timer, &QTimer::timeout, this, [this, timer, ready, deadline, step, then] {
        // The condition is tested before the deadline, so one that comes true by the last tick
        // still passes.
        if (ready()) {
            timer->deleteLater();
            then();
        } else if (deadline.hasExpired()) {
            timer->deleteLater();
            report(step);
        }
    });
    timer->start(20);
}

bool LiveArrivalProbe::listShows(const QString &prefix)
{
    // Found anew at each call, so a list replaced when the chat changes is never read through an
    // old pointer.
    QQuickItem *list = WindowItems::find(m_window, QStringLiteral("chatHistoryList"));
    return list && WindowItems::showsPrefixed(list, prefix);
}

bool LiveArrivalProbe::previewShows(const QString &start)
{
    for (const QQuickItem *item : WindowItems::findAll(m_window, QStringLiteral("chatEntryMessage"))) {
        if (item->property("text").toString().startsWith(start))
            return true;
    }
    return false;
}

bool LiveArrivalProbe::arrivalShows()
{
    // A plan with a preview text looks for the arrival in the entries of the chats page; without
    // one it looks in the open chat's list.
    return m_plan.arrivalPreview.isEmpty() ? listShows(m_plan.arrivalShown)
                                           : previewShows(m_plan.arrivalPreview);
}

bool LiveArrivalProbe::click(const QString &objectName)
{
    QQuickItem *item = WindowItems::find(m_window, objectName);
    if (item)
        QTest::mouseClick(m_window, Qt::LeftButton, {}, WindowItems::centreOf(item));
    return item != nullptr;
}

void LiveArrivalProbe::opened()
{
    // Two quiet seconds let the opened chat settle before the baseline is read.
    QTimer::singleShot(2000, this, [this] {
        // Has to come before the cue, or the arrival could already be part of the baseline.
        m_figures.insert(QStringLiteral("baselineRssKb"), ProcessMemory::residentKb());
        const QByteArray cue = QByteArrayLiteral("QUORVANE_BENCH_CUE ready\n");
        std::fwrite(cue.constData(), 1, size_t(cue.size()), stdout);
        // Output to a pipe is held back in a buffer; without the flush the reader would not see
        // the cue while this process waits.
        std::fflush(stdout);
        // Started after the cue is out, so neither the opening of the chat nor the writing counts
        // as a stall of the arrival.
        m_stalls.restart();
        m_sinceCue.start();
        waitUntil([this] { return arrivalShows(); }, 240000,
                  QStringLiteral("the arrival never showed: ") + m_plan.arrivalShown + m_plan.arrivalPreview,
                  [this] { arrived(); });
    });
}

void LiveArrivalProbe::arrived()
{
    // Counted from the cue, so the time until the arrival was sent is included; the 20 ms polling
    // limits how fine the figure is.
    m_figures.insert(QStringLiteral("shownMs"), double(m_sinceCue.elapsed()));
    QTimer::singleShot(m_plan.settleSeconds * 1000, this, &LiveArrivalProbe::settled);
}

void LiveArrivalProbe::settled()
{
    // The worst stall covers the time from the cue to the end of the settling, not only up to the
    // first showing.
    m_figures.insert(QStringLiteral("arrivalStallMs"), double(m_stalls.worstMs()));
    m_figures.insert(QStringLiteral("peakRssKb"), m_stalls.peakRssKb());
    m_figures.insert(QStringLiteral("afterRssKb"), ProcessMemory::residentKb());
    // A preview means the arrival went to a chat that is not open, so that chat is opened next.
    // Otherwise another peer in the plan asks for a switch away and back, and without one the
    // figures are complete.
    if (!m_plan.arrivalPreview.isEmpty()) {
        openSender();
        return;
    }
    if (m_plan.otherPeer.isEmpty()) {
        report();
        return;
    }
    reopen();
}

void LiveArrivalProbe::reopen()
{
    if (!click(QStringLiteral("chatEntry_") + m_plan.otherPeer)) {
        report(QStringLiteral("the chats page shows no conversation with ") + m_plan.otherPeer);
        return;
    }
    // The other chat shows, then this one opens again.
    waitUntil([this] { return !listShows(m_plan.arrivalShown) && listShows(QStringLiteral("message:")); },
              30000, QStringLiteral("the other chat never showed"),
              [this] {
                  QTimer::singleShot(1000, this, [this] {
                      // Restarted just before the click, so that the stalls of showing the other
                      // chat are left out.
                      m_stalls.restart();
                      click(QStringLiteral("chatEntry_") + m_plan.peer);
                      // The second of rest afterwards lets stalls that follow the first showing
                      // count as well.
                      waitUntil([this] { return listShows(m_plan.arrivalShown); }, 30000,
                                QStringLiteral("the reopened chat never showed the arrival"),
                                [this] { QTimer::singleShot(1000, this, &LiveArrivalProbe::reopened); });
                  });
              });
}

// The chat the arrival went to, opened once it has settled.
void LiveArrivalProbe::openSender()
{
    // The arrival's own stall figure is already stored by settled(), so the watch is free to be
    // restarted for the opening.
    m_stalls.restart();
    if (!click(QStringLiteral("chatEntry_") + m_plan.sender)) {
        report(QStringLiteral("the chats page shows no conversation with ") + m_plan.sender);
        return;
    }
    waitUntil([this] { return listShows(m_plan.arrivalShown); }, 60000,
              QStringLiteral("the sender's chat never showed the arrival"),
              [this] { QTimer::singleShot(m_plan.settleSeconds * 1000, this, &LiveArrivalProbe::reopened); });
}

void LiveArrivalProbe::reopened()
{
    // Shared end of both ways, so the keys are the same whether a chat was reopened or the
    // sender's was opened for the first time.
    m_figures.insert(QStringLiteral("reopenStallMs"), double(m_stalls.worstMs()));
    m_figures.insert(QStringLiteral("reopenRssKb"), ProcessMemory::residentKb());
    report();
}

void LiveArrivalProbe::report(const QString &error)
{
    // The first outcome stands. An error is sent along with the figures gathered up to then, so a
    // failed reopening still delivers those of the arrival.
    if (m_done)
        return;
    m_done = true;
    ProbeReport::end(m_figures, m_window, error);
}
