/*
 * Walks the client window through a fixed list of page visits using router jumps, synthetic clicks
 * and typed keys, and measures each one. After the home has settled and the memory baseline is
 * read, runStep performs one action, polls for the item that proves the page is there, dwells,
 * records the figures and calls itself with the next index. The order of the steps matters, since
 * a click or typing needs an item that the step before it brought up. The run ends in report,
 * after the last step or at the first failure.
 */
#include "long_text_probe.h"

#include "probe_report.h"
#include "process_memory.h"
#include "shell/router.h"
#include "window_items.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QtTest/QTest>

namespace {

// How long a page may take to show before the run counts as failed.
constexpr int pageTimeoutMs = 240000;
// Time on each page once it shows, before the next one.
constexpr int dwellMs = 1000;

} // namespace

LongTextProbe::LongTextProbe(QQuickWindow *window, Router &router, ProbePlan plan)
    : m_window(window)
    , m_router(router)
    , m_plan(std::move(plan))
{
}

QList<LongTextProbe::Step> LongTextProbe::steps()
{
    // Wraps a location in an action that runs later. It answers true whatever the router does, so
    // a location that leads nowhere is noticed only when the step's item fails to show before the
    // deadline.
    const auto go = [this](const QString &location) {
        return [this, location] {
            m_router.go(location);
            return true;
        };
    };
    const QString peer = m_plan.peer;
    return {
        {QStringLiteral("profile"), go(QStringLiteral("/user/") + m_plan.profile),
         QStringLiteral("profileName")},
        {QStringLiteral("search page"), go(QStringLiteral("/search")), QStringLiteral("search_inputInput")},
        {QStringLiteral("search results"),
         [this] { return type(QStringLiteral("search_inputInput"), m_plan.search); },
         QStringLiteral("userRow:") + peer},
        {QStringLiteral("friends grid"), go(QStringLiteral("/friendships")),
         QStringLiteral("friendCard_") + peer},
        {QStringLiteral("chat list"), go(QStringLiteral("/chat")), QStringLiteral("chatEntry_") + peer},
        {QStringLiteral("chat header"), [this, peer] { return click(QStringLiteral("chatEntry_") + peer); },
         QStringLiteral("directChatHeaderName")},
        {QStringLiteral("match cards"), go(QStringLiteral("/matches")),
         QStringLiteral("matchCard-") + m_plan.match},
        {QStringLiteral("match room"), go(QStringLiteral("/match/") + m_plan.match),
         QStringLiteral("matchRoomHeader")},
        {QStringLiteral("match dialog"), [this] { return click(QStringLiteral("matchInfoButton")); },
         QStringLiteral("matchDialogDetails")},
    };
}

void LongTextProbe::start()
{
    m_steps = steps();
    // The home finishes its own loads first.
    QTimer::singleShot(3000, this, [this] {
        m_figures.insert(QStringLiteral("baselineRssKb"), ProcessMemory::residentKb());
        runStep(0);
    });
}

// One step of the chain. Reaching the end of the list is the success path, and the next step
// starts only from the dwell timer of this one, so two steps never overlap.
void LongTextProbe::runStep(qsizetype index)
{
    if (index == m_steps.size()) {
        m_figures.insert(QStringLiteral("pages"), m_pages);
        m_figures.insert(QStringLiteral("worstStallMs"), double(m_worstMs));
        m_figures.insert(QStringLiteral("afterRssKb"), ProcessMemory::residentKb());
        report();
        return;
    }
    // Copied because the lambdas below outlive this call.
    const Step step = m_steps.at(index);
    // Both clocks start before the action, so a stall caused by the navigation, click or typing
    // itself counts towards this page.
    m_stalls.restart();
    m_sinceStep.start();
    if (!step.act()) {
        report(QStringLiteral("could not start the step ") + step.name);
        return;
    }
    auto *timer = new QTimer(this);
    const QDeadlineTimer deadline(pageTimeoutMs);
    connect(timer, &QTimer::timeout, this, [this, timer, deadline, step, index] {
        if (WindowItems::find(m_window, step.shown)) {
            // The timer is still emitting its signal here, so it is deleted later instead of at
            // once.
            timer->deleteLater();
            // Taken before the dwell, so the dwell is not part of the time to show. The polling
            // adds up to about 20 ms.
            const double shownMs = double(m_sinceStep.elapsed());
            QTimer::singleShot(dwellMs, this, [this, step, index, shownMs] {
                // Read after the dwell, so late work of the page counts too. With stalls of 12, 40
                // and 25 ms on three pages, the overall worst ends at 40.
                const qint64 stall = m_stalls.worstMs();
                m_worstMs = std::max(m_worstMs, stall);
                // Restarting the watch for each step also resets its peak, so the peak of the
                // whole run is carried here. A missing entry reads as 0 on the first page.
                m_figures.insert(QStringLiteral("peakRssKb"),
                                 std::max(m_figures.value(QStringLiteral("peakRssKb")).toDouble(),
                                          double(m_stalls.peakRssKb())));
                m_pages.append(QJsonObject{{QStringLiteral("name"), step.name},
                                           {QStringLiteral("shownMs"), shownMs},
                                           {QStringLiteral("stallMs"), double(stall)}});
                runStep(index + 1);
            });
        } else if (deadline.hasExpired()) {
            timer->deleteLater();
            report(step.name + QStringLiteral(" never showed ") + step.shown);
        }
    });
    timer->start(20);
}

bool LongTextProbe::click(const QString &objectName)
{
    QQuickItem *item = WindowItems::find(m_window, objectName);
    if (item)
        QTest::mouseClick(m_window, Qt::LeftButton, {}, WindowItems::centreOf(item));
    return item != nullptr;
}

// The click puts the focus into the field before the keys go to the window. Each key is sent as a
// single Latin-1 character, so the text has to stay within that range.
bool LongTextProbe::type(const QString &objectName, const QString &text)
{
    if (!click(objectName))
        return false;
    for (const QChar character : text)
        QTest::keyClick(m_window, character.toLatin1());
    return true;
}

void LongTextProbe::report(const QString &error)
{
    // The first report wins, and later calls change nothing.
    if (m_done)
        return;
    m_done = true;
    // On success runStep has already stored the pages. After a failure this keeps the ones
    // finished before it.
    if (!error.isEmpty())
        m_figures.insert(QStringLiteral("pages"), m_pages);
    ProbeReport::end(m_figures, m_window, error);
}
