#pragma once

#include "probe_plan.h"
#include "stall_watch.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>

class Router;

// Walks the pages that show other people's names and a match's texts, as a
// person goes from one to the next once each shows what it is about: the
// plan's profile, the user search typing the plan's text, the friends grid,
// the chats page and the peer's chat, the matches page, the plan's match room
// and its dialog. Measures the longest stall of the event loop on each page
// and the resident memory over its level at the home before the first page,
// then reports once and ends the event loop.
class LongTextProbe : public QObject {
    Q_OBJECT

public:
    LongTextProbe(QQuickWindow *window, Router &router, ProbePlan plan);

    void start();

private:
    struct Step {
        QString name;
        std::function<bool()> act;
        // The objectName of the item that shows once the page is there.
        QString shown;
    };

    QList<Step> steps();
    void runStep(qsizetype index);
    bool click(const QString &objectName);
    bool type(const QString &objectName, const QString &text);
    void report(const QString &error = {});

    QPointer<QQuickWindow> m_window;
    Router &m_router;
    ProbePlan m_plan;
    QList<Step> m_steps;
    StallWatch m_stalls;
    QElapsedTimer m_sinceStep;
    QJsonArray m_pages;
    QJsonObject m_figures;
    qint64 m_worstMs = 0;
    bool m_done = false;
};
