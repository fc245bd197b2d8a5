#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>

// When this run of the application counts as started: its main window has
// drawn its first frame and the event loop has kept running for a few
// seconds since. A release whose window cannot be built, or that crashes
// while building it, never gets there, so an installed update is confirmed
// only then; until then the update helper's time limit can still put the
// previous version back. The first frame alone is noted too: a person who
// closes the window at once ends a start that did happen.
class StartConfirmation : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultSettleTime{3000};

    explicit StartConfirmation(std::chrono::milliseconds settleTime = defaultSettleTime,
                               QObject *parent = nullptr);

    // The main window drew its first frame: the start is confirmed once the
    // settle time has passed on a running event loop.
    void firstFrameShown();
    bool shown() const { return m_shown; }
    bool confirmed() const { return m_confirmed; }
    // Whether an install waits for this start to be confirmed.
    bool awaited() const { return m_awaited; }
    // Completes once the first frame has been drawn.
    QCoro::Task<> waitUntilShown();
    // Completes once the start is confirmed.
    QCoro::Task<> waitUntilConfirmed();

signals:
    void awaitedChanged();
    void shownChanged();
    void confirmedChanged();

private:
    void await();

    QTimer m_settle;
    bool m_shown = false;
    bool m_confirmed = false;
    bool m_awaited = false;
};
