#include "ui/components/closing_popup_pass_through.h"

#include <QEvent>

namespace {

// Closed (its `visible` already false) while its frame still shows: the exit
// transition is running.
bool isClosing(const QObject *popup)
{
    if (popup->property("visible").toBool())
        return false;
    const auto *content = popup->property("contentItem").value<QQuickItem *>();
    const QQuickItem *frame = content ? content->parentItem() : nullptr;
    return frame && frame->isVisible();
}

} // namespace

ClosingPopupPassThrough::ClosingPopupPassThrough(QQuickItem *parent)
    : QQuickItem(parent)
{
}

ClosingPopupPassThrough::~ClosingPopupPassThrough()
{
    if (m_window)
        m_window->removeEventFilter(this);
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
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool ClosingPopupPassThrough::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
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
