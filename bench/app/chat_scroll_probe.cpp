/*
 * Drives the window with synthetic mouse events and times the frames that follow. The phase says
 * what a drawn frame means: while opening, the first one with a message gives the opening time;
 * while scrolling, each one adds an interval and turns the wheel again. Lookups and pauses run on
 * timers, so the event loop keeps drawing meanwhile. Success, a failed step and the time limit all
 * end in report().
 */
#include "chat_scroll_probe.h"

#include "launch_clock.h"
#include "probe_report.h"
#include "shell/router.h"
#include "window_items.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>

namespace {

// Limit for the scrolling as a whole, four minutes.
constexpr int scrollTimeoutMs = 240000;
// One notch of a mouse wheel.
constexpr int wheelNotch = 120;

} // namespace

ChatScrollProbe::ChatScrollProbe(QQuickWindow *window, Router &router, ProbePlan plan)
    : m_window(window)
    , m_router(router)
    , m_plan(std::move(plan))
{
}

void ChatScrollProbe::start()
{
    // The phase is tested first, so the window's items are searched only while the chat is
    // opening. The check can run on the render thread, which is why the phase is atomic.
    m_watch = new FrameWatch(
        m_window, [this] { return m_phase == Phase::opening && drawsMessage(); }, this);
    connect(m_watch, &FrameWatch::frameDrawn, this, &ChatScrollProbe::frameDrawn);
    // The side menu shows once the home has its profile; a home without it is
    // left through its address.
    waitFor(
        QStringLiteral("menuChat"), 5000,
        [this](QQuickItem *menu) {
            QTest::mouseClick(m_window, Qt::LeftButton, {}, WindowItems::centreOf(menu));
        },
        [this] { m_router.go(QStringLiteral("/chat")); });
    // This wait starts together with the one for the menu, so its 30 seconds include the up to 5
    // spent there.
    waitFor(
        QStringLiteral("chatEntry_") + m_plan.peer, 30000,
        [this](QQuickItem *entry) { openConversation(entry); },
        [this] { report(QStringLiteral("the chats page shows no conversation with ") + m_plan.peer); });
}

void ChatScrollProbe::waitFor(const QString &objectName, int timeoutMs,
                              std::function<void(QQuickItem *)> found, std::function<void()> missing)
{
    // The item is looked for before the deadline is tested, so one that shows up by the last tick
    // still counts. The timer is removed with deleteLater because this runs inside its own signal.
    auto *timer = new QTimer(this);
    const QDeadlineTimer deadline(timeoutMs);
    connect(timer, &QTimer::timeout, this, [this, timer, objectName, deadline, found, missing] {
        if (QQuickItem *item = WindowItems::find(m_window, objectName)) {
            timer->deleteLater();
            found(item);
        } else if (deadline.hasExpired()) {
            timer->deleteLater();
            missing();
        }
    });
    timer->start(50);
}

void ChatScrollProbe::openConversation(QQuickItem *entry)
{
    // Let the chats page finish its own loads first: the figure is the chat's.
    QTimer::singleShot(1000, this, [this, entry = QPointer<QQuickItem>(entry)] {
        // The page may have rebuilt its entries during the pause; the QPointer is null then.
        if (!entry) {
            report(QStringLiteral("the conversation's entry went away"));
            return;
        }
        // Phase and time are set before the click, so that the first frame it causes is already
        // recognised and its handling is part of the figure.
        m_phase = Phase::opening;
        m_clickedNs = LaunchClock::nowNs();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, WindowItems::centreOf(entry));
    });
}

bool ChatScrollProbe::drawsMessage()
{
    // Kept after the first find; the QPointer empties itself if the list is destroyed, and the
    // search is made again.
    if (!m_list)
        m_list = WindowItems::find(m_window, QStringLiteral("chatHistoryList"));
    return m_list && m_list->isVisible() && WindowItems::showsPrefixed(m_list, QStringLiteral("message:"));
}

void ChatScrollProbe::frameDrawn(qint64 swappedNs, bool drawsMessage)
{
    if (m_phase == Phase::opening && drawsMessage) {
        m_openMs = (swappedNs - m_clickedNs) / 1e6;
        // Leaving the opening phase at once keeps later frames from overwriting the figure.
        m_phase = Phase::settling;
        QTimer::singleShot(1000, this, &ChatScrollProbe::startScrolling);
    } else if (m_phase == Phase::scrolling) {
        scrollFrame(swappedNs);
    }
}

void ChatScrollProbe::startScrolling()
{
    if (!m_list) {
        report(QStringLiteral("the chat's history list went away"));
        return;
    }
    // Counts on from what is already loaded: with 50 messages in the list and 1000 in the plan,
    // the target is 1050.
    m_targetCount = m_list->property("count").toInt() + m_plan.scrollMessages;
    m_phase = Phase::scrolling;
    // Ends a scroll that never reaches its target; once the phase has moved on, it does nothing.
    QTimer::singleShot(scrollTimeoutMs, this, [this] {
        if (m_phase == Phase::scrolling)
            report(
                QStringLiteral("scrolling loaded %1 of %2 messages in time (at %3 of %4 px from the newest)")
                    .arg(m_list ? m_list->property("count").toInt() : 0)
                    .arg(m_targetCount)
                    .arg(m_list ? m_list->property("reversedOffset").toDouble() : 0)
                    .arg(m_list ? m_list->property("reversedExtent").toDouble() : 0));
    });
    // The first turn starts the chain; after it, each frame makes the next turn.
    turnWheel();
}

void ChatScrollProbe::scrollFrame(qint64 swappedNs)
{
    // The first frame only sets the starting point, so ten frames give nine intervals. Swaps at
    // 1000000000 and 1016000000 ns add 16 ms.
    if (m_previousSwapNs)
        m_intervalsMs.push_back((swappedNs - m_previousSwapNs) / 1e6);
    m_previousSwapNs = swappedNs;
    if (m_list && m_list->property("count").toInt() >= m_targetCount) {
        report();
        return;
    }
    turnWheel();
}

// One notch up, towards older messages; the next frame turns it again, so the
// list never rests while it is measured.
void ChatScrollProbe::turnWheel()
{
    if (!m_list)
        return;
    // Scene coordinates are the window's own, which the event needs because it is sent to the
    // window and not to the list.
    const QPointF centre = m_list->mapToScene(QPointF(m_list->width() / 2, m_list->height() / 2));
    QWheelEvent event(centre, m_window->mapToGlobal(centre), QPoint(), QPoint(0, wheelNotch), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Flickable tells a wheel's speed from the events' times.
    event.setTimestamp(ulong(LaunchClock::nowNs() / 1000000));
    QCoreApplication::sendEvent(m_window, &event);
    // A notch that moves nothing (the list at its oldest loaded message,
    // waiting for a page) draws no frame: ask for one, so the wait is measured.
    m_window->update();
}

void ChatScrollProbe::report(const QString &error)
{
    // Only the first call reports, so a time limit or a late frame cannot add a second result.
    if (m_phase == Phase::done)
        return;
    m_phase = Phase::done;
    QJsonArray intervals;
    for (const double interval : m_intervalsMs)
        intervals.append(interval);
    // After a failure the figures still go out: openMs stays -1 if no message was drawn, and
    // loaded is 0 if the list is gone.
    QJsonObject figures{{QStringLiteral("openMs"), m_openMs},
                        {QStringLiteral("intervalsMs"), intervals},
                        {QStringLiteral("loaded"), m_list ? m_list->property("count").toInt() : 0}};
    ProbeReport::end(figures, m_window, error);
}
