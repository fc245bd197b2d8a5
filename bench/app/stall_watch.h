#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the GUI thread's event loop went without running: a 5 ms timer
// measures the longest gap between its ticks (a stalled window neither draws
// nor answers input), and every 50 ms it samples the resident set size for
// the peak.
class StallWatch : public QObject {
    Q_OBJECT

public:
    explicit StallWatch(QObject *parent = nullptr);

    // Starts counting anew from now.
    void restart();
    qint64 worstMs() const { return m_worstMs; }
    qint64 peakRssKb() const { return m_peakRssKb; }

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    QElapsedTimer m_sinceSample;
    qint64 m_worstMs = 0;
    qint64 m_peakRssKb = 0;
};
