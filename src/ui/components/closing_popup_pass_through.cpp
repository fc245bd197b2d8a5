#include "ui/components/closing_popup_pass_through.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Still shown while its exit transition runs.
bool isClosing(const QObject *popup)
{
    const auto *exit = popup->property("exit").value<QObject *>();
    return popup->property("visible").toBool() && exit && exit->property("running").toBool();
}

} // namespace

ClosingPopupPassThrough::ClosingPopupPassThrough(QQuickItem *parent)
    : QQuickItem(parent)
{
}

ClosingPopupPassThrough::~ClosingPopupPassThrough()
{
    if (m_window)
        QCoreApplication::instance()->removeEventFilter(this);
}

void ClosingPopupPassThrough::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watch(value.window);
}

void ClosingPopupPassThrough::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        QCoreApplication::instance()->removeEventFilter(this);
    m_window = window;
    if (m_window)
        QCoreApplication::instance()->installEventFilter(this);
}

bool ClosingPopupPassThrough::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Watched through the application: a window's own filters never see the
    // pointer events Qt Quick delivers. The window gets the press before the overlay.
    if (watched == m_window && (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin))
        releaseClosingPopups();
    return false;
}

int ClosingPopupPassThrough::releaseClosingPopups()
{
    if (!m_window)
        return 0;
    int released = 0;
    for (QObject *popup : m_window->findChildren<QObject *>()) {
        if (!popup->inherits("QQuickPopup") || !popup->property("modal").toBool() || !isClosing(popup))
            continue;
        popup->setProperty("modal", false);
        connect(popup, SIGNAL(closed()), this, SLOT(restoreModal()), Qt::UniqueConnection);
        ++released;
    }
    return released;
}

void ClosingPopupPassThrough::restoreModal()
{
    QObject *popup = sender();
    disconnect(popup, SIGNAL(closed()), this, SLOT(restoreModal()));
    popup->setProperty("modal", true);
}
