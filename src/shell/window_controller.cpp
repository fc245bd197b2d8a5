#include "shell/window_controller.h"

#include "core/app_paths.h"
#include "live/bundled_picture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

namespace {

constexpr QSize minimumWindowSize(1100, 800);

bool platformPlacesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

WindowController::WindowController(QObject *parent)
    : QObject(parent)
{
}

void WindowController::attach(QQuickWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

void WindowController::showFirstTime()
{
    if (!m_window)
        return;
    m_window->setWindowStates(Qt::WindowNoState);
    m_window->setMinimumSize(minimumWindowSize);
    if (m_window->width() < minimumWindowSize.width() || m_window->height() < minimumWindowSize.height())
        m_window->resize(m_window->size().expandedTo(minimumWindowSize));
    m_window->setTitle(QStringLiteral("Quorvane"));
    m_window->setIcon(QIcon(
        QPixmap::fromImage(BundledPicture::read(AppPaths::assetPath(QStringLiteral("assets/icon.png"))))));
    if (platformPlacesWindows())
        centreOnPointerScreen();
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
    if (watched == m_window && event->type() == QEvent::Close && m_closeGuard) {
        event->ignore();
        m_window->hide();
        emit hiddenByClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WindowController::centreOnPointerScreen()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(), m_window->size());
    frame.moveCenter(area.center());
    frame.moveLeft(qMax(frame.left(), area.left()));
    frame.moveTop(qMax(frame.top(), area.top()));
    m_window->setPosition(frame.topLeft());
}
