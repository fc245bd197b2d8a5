#pragma once

#include "frame_watch.h"
#include "probe_plan.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <atomic>
#include <functional>
#include <vector>

class Router;

// Opens the plan's direct chat from the chats page as a person does and
// measures it: the time from the click on the conversation to the first frame
// that draws a message of it, then the interval between frames while the
// mouse wheel scrolls up through the plan's number of older messages (pages
// are loaded by the chat itself as the reader nears the oldest loaded one).
// Reports once and ends the event loop.
class ChatScrollProbe : public QObject {
    Q_OBJECT

public:
    ChatScrollProbe(QQuickWindow *window, Router &router, ProbePlan plan);

    void start();

private:
    enum class Phase { before, opening, settling, scrolling, done };

    // Looks for the shown item every 50 ms for up to `timeoutMs`, then calls
    // `found` with it, or fails naming `step`.
    void waitFor(const QString &objectName, int timeoutMs, std::function<void(QQuickItem *)> found,
                 std::function<void()> missing);
    void openConversation(QQuickItem *entry);
    bool drawsMessage();
    void frameDrawn(qint64 swappedNs, bool drawsMessage);
    void startScrolling();
    void scrollFrame(qint64 swappedNs);
    void turnWheel();
    void report(const QString &error = {});

    QPointer<QQuickWindow> m_window;
    Router &m_router;
    ProbePlan m_plan;
    FrameWatch *m_watch = nullptr;
    std::atomic<Phase> m_phase = Phase::before;
    QPointer<QQuickItem> m_list;
    qint64 m_clickedNs = 0;
    double m_openMs = -1;
    int m_targetCount = 0;
    qint64 m_previousSwapNs = 0;
    std::vector<double> m_intervalsMs;
};
