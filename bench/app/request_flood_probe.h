#pragma once

#include "probe_plan.h"
#include "stall_watch.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

class LiveEventSubscription;

// Lets the home settle, then cues the benchmark to send the flood of friend
// requests over the live channel, and counts the requests as the client's
// live channel publishes them. Once the plan's number has arrived, reads the
// resident memory every second for the plan's settle time: what the client
// still keeps once the notifications of the flood (each sender's row, picture
// and desktop notice) are done. Reports once and ends the event loop.
class RequestFloodProbe : public QObject {
    Q_OBJECT

public:
    RequestFloodProbe(QQuickWindow *window, ProbePlan plan);
    ~RequestFloodProbe() override;

    void start();

private:
    void cue();
    void arrived();
    void sample();
    void report(const QString &error = {});

    QPointer<QQuickWindow> m_window;
    ProbePlan m_plan;
    std::unique_ptr<LiveEventSubscription> m_requests;
    StallWatch m_stalls;
    QElapsedTimer m_sinceCue;
    QTimer m_sampling;
    QJsonArray m_settling;
    QJsonObject m_figures;
    int m_arrived = 0;
    bool m_done = false;
};
