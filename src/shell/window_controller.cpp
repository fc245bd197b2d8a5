/*
 * Shows, hides, sizes and places the application window. `attach` has to come first: it installs
 * the event filter and connects the window's signals. Changes of screen, free area or frame then
 * lead to `fitToScreen`, while changes of visibility, activity or state lead to `followView`,
 * which reports only the step into view. Closing passes through the filter, where the guard turns
 * it into hiding.
 */
#include "shell/window_controller.h"

#include "core/app_paths.h"
#include "live/bundled_picture.h"
#include "shell/window_activation.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

namespace {

constexpr QSize preferredMinimumSize(1100, 800);

// Wayland lets no client place its windows, nor tells it where the desktop's
// panels are: a screen's available area there is the whole screen.
bool platformPlacesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Room left for panels where the platform does not say where they are:
// GNOME's top bar (32 px), Plasma's panel (44), Xfce's (28) and weston's (32)
// fit in the height, Ubuntu's dock (64) in the width.
constexpr QSize unreportedPanelRoom(72, 48);

// 1.25 rounds to 1 and is fractional, 2.0 is not; the fuzzy comparison forgives floating-point
// noise.
bool isFractional(qreal scale)
{
    return !qFuzzyCompare(scale, qreal(qRound(scale)));
}

QScreen *pointerScreen()
{
    // No screen is found when the pointer's position lies outside them all; the primary one then
    // stands in.
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

WindowController::WindowController(QObject *parent)
    : QObject(parent)
{
}

QSize WindowController::minimumSizeWithin(const QSize &available)
{
    // An empty area means the free space is unknown. Otherwise each direction is capped alone:
    // 1000 x 900 gives 1000 x 800.
    if (available.isEmpty())
        return preferredMinimumSize;
    return preferredMinimumSize.boundedTo(available);
}

void WindowController::attach(QQuickWindow *window)
{
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    // This connection starts at the screen, not the window, so the disconnect above does not cover
    // it. It is dropped even if the old window is already gone.
    disconnect(m_screenArea);
    m_window = window;
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    connect(m_window, &QWindow::screenChanged, this, &WindowController::followScreen);
    connect(m_window, &QWindow::activeChanged, this, &WindowController::followView);
    connect(m_window, &QWindow::visibleChanged, this, &WindowController::followView);
    connect(m_window, &QWindow::windowStateChanged, this, &WindowController::followView);
    // Recorded without a signal: a window already in view when attached has not come into view.
    m_inView = isInView();
    followScreen(m_window->screen());
}

void WindowController::showFirstTime()
{
    if (!m_window)
        return;
    // Comes first because `fitToScreen` resizes only a window in its normal state.
    m_window->setWindowStates(Qt::WindowNoState);
    if (platformPlacesWindows())
        if (QScreen *screen = pointerScreen(); screen && screen != m_window->screen())
            m_window->setScreen(screen);
    fitToScreen();
    m_window->setTitle(QStringLiteral("Quorvane"));
    m_window->setIcon(QIcon(
        QPixmap::fromImage(BundledPicture::read(AppPaths::assetPath(QStringLiteral("assets/icon.png"))))));
    // Centring needs the screen chosen and the size set above.
    if (platformPlacesWindows())
        centreInScreenArea();
    m_window->show();
}

void WindowController::reveal()
{
    revealWithToken({});
}

void WindowController::revealWithToken(const QString &activationToken)
{
    if (!m_window)
        return;
    // Only the minimised bit is cleared, so a window that was also maximised comes back maximised.
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    WindowActivation::activate(*m_window, activationToken);
}

void WindowController::exitApplication()
{
    // Has to precede `close()`, or the event filter would refuse the close and hide the window.
    m_closeGuard = false;
    if (m_window)
        m_window->close();
    QCoreApplication::quit();
}

bool WindowController::isInView() const
{
    // A minimised window still counts as visible to Qt, hence the separate state test.
    return m_window && m_window->isVisible() && !(m_window->windowStates() & Qt::WindowMinimized) &&
           m_window->isActive();
}

void WindowController::followView()
{
    // Showing a window can raise several of the connected signals; comparing with the stored value
    // lets one step into view emit once.
    const bool inView = isInView();
    if (inView == m_inView)
        return;
    m_inView = inView;
    if (inView)
        emit cameIntoView();
}

// The frame's margins are compared with those of the last fit, so ordinary moves and exposures
// cause no refit.
bool WindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    // Ignoring the event refuses the close, and returning true keeps it from the window's own
    // handling.
    if (event->type() == QEvent::Close && m_closeGuard) {
        event->ignore();
        m_window->hide();
        emit hiddenByClose();
        return true;
    }
    // A window manager tells the frame's size only once it has framed the
    // window, which takes room from the client area.
    if ((event->type() == QEvent::Expose || event->type() == QEvent::Move) &&
        m_window->frameMargins() != m_frameMargins)
        fitToScreen();
    return QObject::eventFilter(watched, event);
}

void WindowController::followScreen(QScreen *screen)
{
    disconnect(m_screenArea);
    if (screen)
        m_screenArea =
            connect(screen, &QScreen::availableGeometryChanged, this, &WindowController::fitToScreen);
    fitToScreen();
}

// Only a window in its normal state is resized: a maximised or full-screen one
// already has the size its screen gives it.
void WindowController::fitToScreen()
{
    if (!m_window)
        return;
    // Recorded before the resize below, so that events the resize causes do not find a difference
    // and fit again.
    m_frameMargins = m_window->frameMargins();
    const QSize available = availableClientSize();
    const QSize minimum = minimumSizeWithin(available);
    // Set in every state, so a maximised window already has the right limit when it returns to
    // normal.
    m_window->setMinimumSize(minimum);
    if (m_window->windowStates() != Qt::WindowNoState)
        return;
    // Grown to the minimum first, then capped: with 1000 x 700 free, a 1200 x 600 window becomes
    // 1200 x 700 and then 1000 x 700.
    QSize size = m_window->size().expandedTo(minimum);
    if (!available.isEmpty())
        size = size.boundedTo(available);
    if (size != m_window->size())
        m_window->resize(size);
}

QSize WindowController::clientAreaWithin(const QSize &available, const QMargins &frame, qreal scale,
                                         bool panelsReported)
{
    // Take 1536 x 864 at scale 1.25, no frame, panels not reported: the panel room leaves 1464 x
    // 816, and the pixel kept back for the screen leaves 1463 x 815. A frame on the sides or ends
    // would cost one more pixel in that direction.
    QSize area = available.shrunkBy(frame);
    if (!panelsReported)
        area -= unreportedPanelRoom;
    if (isFractional(scale)) {
        const bool framedSides = frame.left() + frame.right() > 0;
        const bool framedEnds = frame.top() + frame.bottom() > 0;
        area -= QSize(1 + int(framedSides), 1 + int(framedEnds));
    }
    // A small area can go negative above; at zero it counts as empty, and `minimumSizeWithin`
    // returns the preferred size.
    return area.expandedTo(QSize(0, 0));
}

QSize WindowController::availableClientSize() const
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return {};
    return clientAreaWithin(screen->availableGeometry().size(), m_window->frameMargins(),
                            screen->devicePixelRatio(), platformPlacesWindows());
}

void WindowController::centreInScreenArea()
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    QRect area = screen->availableGeometry();
    // The last logical pixel of a fractional scale may lie past the screen's edge.
    if (isFractional(screen->devicePixelRatio()))
        area.adjust(0, 0, -1, -1);
    QRect frame(QPoint(), m_window->size().grownBy(m_window->frameMargins()));
    frame.moveCenter(area.center());
    // A frame larger than the area would start before its edge: 1100 wide in 1000 gives a left of
    // about -50. Moving it to the edge keeps the top left corner on the screen.
    frame.moveLeft(qMax(frame.left(), area.left()));
    frame.moveTop(qMax(frame.top(), area.top()));
    // Positions the frame rather than the content, matching the rectangle computed with the
    // margins.
    m_window->setFramePosition(frame.topLeft());
}
