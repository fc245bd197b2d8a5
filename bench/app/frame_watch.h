#pragma once

#include <QObject>
#include <QQuickWindow>

#include <atomic>
#include <functional>

// Reports every frame a window draws, on the GUI thread and in order: the
// time its buffers were swapped (LaunchClock) and whether `check` held for the
// state the frame shows. `check` runs while the frame's state is handed to the
// renderer (the GUI thread is blocked then, also with a render thread), so a
// change made after that frame is never counted for it.
class FrameWatch : public QObject {
    Q_OBJECT

public:
    using Check = std::function<bool()>;

    FrameWatch(QQuickWindow *window, Check check, QObject *parent = nullptr);

signals:
    void frameDrawn(qint64 swappedNs, bool checked);

private:
    Check m_check;
    std::atomic<bool> m_synchronisedCheck = false;
};
