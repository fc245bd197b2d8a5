/*
 * Finds the main window by its first expose event, watches its frames until one shows the plan's
 * location, and then branches on the kind of plan. The first-frame and idle plans are reported
 * here; the others are handed to a probe of their own, which gets the window and, where it
 * navigates, the router. The time of the reaching frame is taken once and passed along.
 */
#include "client_probe.h"

#include "app/app_startup.h"
#include "chat_scroll_probe.h"
#include "graphics_api_name.h"
#include "launch_clock.h"
#include "live_arrival_probe.h"
#include "long_text_probe.h"
#include "probe_report.h"
#include "process_memory.h"
#include "request_flood_probe.h"
#include "shell/router.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

ClientProbe::ClientProbe(AppStartup &startup, ProbePlan plan, QObject *parent)
    : QObject(parent)
    , m_startup(startup)
    , m_plan(std::move(plan))
{
    // A filter on the application sees the events of every object in the GUI thread, so the probe
    // needs no window yet.
    qApp->installEventFilter(this);
}

ClientProbe::~ClientProbe() = default;

bool ClientProbe::eventFilter(QObject *watched, QEvent *event)
{
    // The first exposure comes before the window's first frame.
    if (event->type() == QEvent::Expose && !m_window) {
        // Exposures of other windows are passed by; only the start-up's main window is measured.
        if (auto *window = qobject_cast<QQuickWindow *>(watched);
            window && window == m_startup.window().window()) {
            // The filter has done its work, and leaving it in place would add a call to every
            // later event of the measured client.
            qApp->removeEventFilter(this);
            attach(window);
        }
    }
    // The event goes on to its receiver even when it was the one waited for.
    return QObject::eventFilter(watched, event);
}

void ClientProbe::attach(QQuickWindow *window)
{
    m_window = window;
    m_router = &m_startup.router();
    // The check can run on the render thread while the GUI thread is blocked, so it captures only
    // the router and its own copy of the location.
    Router *router = m_router;
    const QString location = m_plan.location;
    m_watch = new FrameWatch(
        window, [router, location] { return router->location() == location; }, this);
    connect(m_watch, &FrameWatch::frameDrawn, this, [this](qint64 swappedNs, bool atLocation) {
        // Later frames at the location, also after leaving and coming back, do not start the plan
        // again.
        if (atLocation && !m_reached) {
            m_reached = true;
            reached(swappedNs);
        }
    });
}

void ClientProbe::reached(qint64 swappedNs)
{
    const double reachedMs = LaunchClock::msFromLaunchTo(swappedNs);
    switch (m_plan.kind) {
    case ProbePlan::Kind::firstFrame: {
        QJsonObject figures = ProcessMemory::of().toJson();
        figures.insert(QStringLiteral("ms"), reachedMs);
        figures.insert(QStringLiteral("graphicsApi"), graphicsApiName(m_window));
        figures.insert(QStringLiteral("platform"), QGuiApplication::platformName());
        ProbeReport::print(figures);
        QCoreApplication::exit(0);
        break;
    }
    case ProbePlan::Kind::idle:
        // The time is captured now, so the idle seconds do not count towards it.
        QTimer::singleShot(m_plan.idleSeconds * 1000, this,
                           [this, reachedMs] { reportIdleMemory(reachedMs); });
        break;
    case ProbePlan::Kind::chatScroll:
        // Held in a member because start() returns long before the probe's timers and frames are
        // through; the same goes for the probes below.
        m_chat = std::make_unique<ChatScrollProbe>(m_window, *m_router, m_plan);
        m_chat->start();
        break;
    case ProbePlan::Kind::liveArrival:
        m_arrival = std::make_unique<LiveArrivalProbe>(m_window, *m_router, m_plan);
        m_arrival->start();
        break;
    case ProbePlan::Kind::longTexts:
        m_longTexts = std::make_unique<LongTextProbe>(m_window, *m_router, m_plan);
        m_longTexts->start();
        break;
    case ProbePlan::Kind::requestFlood:
        m_requestFlood = std::make_unique<RequestFloodProbe>(m_window, m_plan);
        m_requestFlood->start();
        break;
    }
}

void ClientProbe::reportIdleMemory(double reachedMs)
{
    // Memory is read first, before the report's own strings and JSON add to it.
    QJsonObject figures = ProcessMemory::of().toJson();
    figures.insert(QStringLiteral("homeMs"), reachedMs);
    figures.insert(QStringLiteral("graphicsApi"), graphicsApiName(m_window));
    ProbeReport::print(figures);
    QCoreApplication::exit(0);
}
