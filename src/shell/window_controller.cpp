#include "shell/window_controller.h"

#include "core/app_paths.h"
#include "live/bundled_picture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

namespace {

constexpr QSize preferredMinimumSize(1100, 800);

bool platformPlacesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QScreen *pointerScreen()
{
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
    disconnect(m_screenArea);
    m_window = window;
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    connect(m_window, &QWindow::screenChanged, this, &WindowController::followScreen);
    followScreen(m_window->screen());
}

void WindowController::showFirstTime()
{
    if (!m_window)
        return;
    m_window->setWindowStates(Qt::WindowNoState);
    if (platformPlacesWindows())
        if (QScreen *screen = pointerScreen(); screen && screen != m_window->screen())
            m_window->setScreen(screen);
    fitToScreen();
    m_window->setTitle(QStringLiteral("Quorvane"));
    m_window->setIcon(QIcon(
        QPixmap::fromImage(BundledPicture::read(AppPaths::assetPath(QStringLiteral("assets/icon.png"))))));
    if (platformPlacesWindows())
        centreInScreenArea();
    m_window->show();
}

void WindowController::reveal()
{
    if (!m_window)
        return;
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void WindowController::exitApplication()
{
    m_closeGuard = false;
    if (m_window)
        m_window->close();
    QCoreApplication::quit();
}

bool WindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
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
    m_frameMargins = m_window->frameMargins();
    const QSize available = availableClientSize();
    const QSize minimum = minimumSizeWithin(available);
    m_window->setMinimumSize(minimum);
    if (m_window->windowStates() != Qt::WindowNoState)
        return;
    QSize size = m_window->size().expandedTo(minimum);
    if (!available.isEmpty())
        size = size.boundedTo(available);
    if (size != m_window->size())
        m_window->resize(size);
}

QSize WindowController::availableClientSize() const
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return {};
    return screen->availableGeometry().marginsRemoved(m_window->frameMargins()).size();
}

void WindowController::centreInScreenArea()
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(), m_window->size().grownBy(m_window->frameMargins()));
    frame.moveCenter(area.center());
    frame.moveLeft(qMax(frame.left(), area.left()));
    frame.moveTop(qMax(frame.top(), area.top()));
    m_window->setFramePosition(frame.topLeft());
}
