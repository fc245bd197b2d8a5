/*
 * Joins each frame's swap time to the check made when that frame was synchronised.
 */
#include "frame_watch.h"

#include "launch_clock.h"

FrameWatch::FrameWatch(QQuickWindow *window, Check check, QObject *parent)
    : QObject(parent)
    , m_check(std::move(check))
{
    connect(
        window, &QQuickWindow::afterSynchronizing, this, [this] { m_synchronisedCheck = m_check(); },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            // Both values are copied here because, by the time the queued call runs, the next
            // frame may have replaced the check.
            const qint64 swapped = LaunchClock::nowNs();
            const bool checked = m_synchronisedCheck;
            QMetaObject::invokeMethod(
                this, [this, swapped, checked] { emit frameDrawn(swapped, checked); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}
