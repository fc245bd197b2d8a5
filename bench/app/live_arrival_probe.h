#pragma once

#include "probe_plan.h"
#include "stall_watch.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

class Router;

// Opens the plan's direct chat from the chats page as a person does, lets it
// settle, then cues the benchmark (a "QUORVANE_BENCH_CUE ready" line on
// standard output) to send what arrives over the live channel, and measures
// the arrival: the longest stall of the event loop and the resident memory
// from the cue until the plan's item shows in the chat and the plan's settle
// time has passed. With an other peer in the plan it then opens that chat and
// this one again, and measures the stall of the reopening. With an arrival
// preview in the plan the arrival goes to a chat that is not open: it counts
// as shown once the chat list's preview starts with it, and after the settle
// time the sender's chat opens and the memory is read again. Reports once and
// ends the event loop.
class LiveArrivalProbe : public QObject {
    Q_OBJECT

public:
    LiveArrivalProbe(QQuickWindow *window, Router &router, ProbePlan plan);

    void start();

private:
    // Polls every 20 ms for up to `timeoutMs` until `ready` holds, then calls
    // `then`; reports the failure named `step` otherwise.
    void waitUntil(const std::function<bool()> &ready, int timeoutMs, const QString &step,
                   std::function<void()> then);
    bool listShows(const QString &prefix);
    bool previewShows(const QString &start);
    bool arrivalShows();
    void openSender();
    bool click(const QString &objectName);
    void opened();
    void arrived();
    void settled();
    void reopen();
    void reopened();
    void report(const QString &error = {});

    QPointer<QQuickWindow> m_window;
    Router &m_router;
    ProbePlan m_plan;
    StallWatch m_stalls;
    QElapsedTimer m_sinceCue;
    QJsonObject m_figures;
    bool m_done = false;
};
