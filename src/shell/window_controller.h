#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

class QScreen;

// The application window's desktop behaviour: while the close guard is on, the
// close button hides the window instead of ending the program; `reveal` brings
// a hidden or minimised window forward. The window always fits the free area of
// the screen it is on, following it to another screen and through changes of
// that area (a panel, a new resolution or scale).
class WindowController : public QObject {
    Q_OBJECT

public:
    explicit WindowController(QObject *parent = nullptr);

    void attach(QQuickWindow *window);
    QQuickWindow *window() const { return m_window; }

    bool closeGuard() const { return m_closeGuard; }
    void setCloseGuard(bool on) { m_closeGuard = on; }

    // The window's smallest size where `available` (logical pixels, the
    // window's frame left out) is what the screen leaves free: 1100 x 800, or
    // less in the direction where that area is smaller.
    static QSize minimumSizeWithin(const QSize &available);
    // The size the window's content may take where `available` (logical
    // pixels) is what the screen leaves free and `frame` is the window
    // manager's frame. Where the platform does not report the desktop's
    // panels, room is left for them. At a fractional scale the screen's and
    // the frame's logical sizes are rounded, up as well as down, so a logical
    // pixel of each is kept back: frame and content then end inside the
    // screen's device pixels.
    static QSize clientAreaWithin(const QSize &available, const QMargins &frame, qreal scale,
                                  bool panelsReported);

    // Leaves full-screen, maximised and minimised states, puts the window on the
    // screen under the pointer and centres it in that screen's free area where
    // the platform lets programs place windows, fixes its minimum size, title
    // and icon, and shows it.
    void showFirstTime();
    // Shows, restores and focuses the window.
    void reveal();
    // The same for a desktop's request that carries its activation token
    // (empty for none).
    void revealWithToken(const QString &activationToken);
    // Lifts the close guard and closes the window, which ends the program.
    void exitApplication();
    // Whether a person sees the window: shown, not minimised, and active.
    bool isInView() const;

signals:
    // The window became shown, not minimised, and active.
    void cameIntoView();
    // The close button was pressed while the guard was on; the window is hidden.
    void hiddenByClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followScreen(QScreen *screen);
    void followView();
    void fitToScreen();
    QSize availableClientSize() const;
    void centreInScreenArea();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_screenArea;
    QMargins m_frameMargins;
    bool m_closeGuard = true;
    bool m_inView = false;
};
