#pragma once

#include "frame_watch.h"
#include "probe_plan.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AppStartup;
class ChatScrollProbe;
class LiveArrivalProbe;
class LongTextProbe;
class RequestFloodProbe;
class Router;

// Measures the real client from inside its process: waits for the main
// window, then for the first frame drawn at the plan's location, and does what
// the plan says from there (report that frame, idle and report the memory,
// open and scroll a chat, open a chat and measure what arrives in it, walk
// the pages of long texts, or take a flood of friend requests). It ends the event loop once it has
// reported.
class ClientProbe : public QObject {
    Q_OBJECT

public:
    ClientProbe(AppStartup &startup, ProbePlan plan, QObject *parent = nullptr);
    ~ClientProbe() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach(QQuickWindow *window);
    void reached(qint64 swappedNs);
    void reportIdleMemory(double reachedMs);

    AppStartup &m_startup;
    ProbePlan m_plan;
    QPointer<QQuickWindow> m_window;
    Router *m_router = nullptr;
    FrameWatch *m_watch = nullptr;
    bool m_reached = false;
    std::unique_ptr<ChatScrollProbe> m_chat;
    std::unique_ptr<LiveArrivalProbe> m_arrival;
    std::unique_ptr<LongTextProbe> m_longTexts;
    std::unique_ptr<RequestFloodProbe> m_requestFlood;
};
