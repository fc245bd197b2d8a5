/*
 * Watches one item's focus events through an event filter and turns their reasons into the shown
 * flag, asking KeyboardUse about the reason for each gain.
 */
#include "ui/components/visual_focus.h"

#include "ui/components/keyboard_use.h"

#include <QFocusEvent>

void VisualFocus::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    if (m_item)
        m_item->removeEventFilter(this);
    m_item = item;
    if (m_item)
        m_item->installEventFilter(this);
    // The flag starts off for a new item, even one that already holds the focus, until its next
    // FocusIn.
    setShown(false);
    emit itemChanged();
}

bool VisualFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_item)
        return false;
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // The window coming back gives the focus back as it was.
        if (reason != Qt::ActiveWindowFocusReason)
            setShown(KeyboardUse::showsRing(reason));
    } else if (event->type() == QEvent::FocusOut) {
        // Losing focus because the window went inactive keeps the flag, so it still stands when
        // the window returns.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason)
            setShown(false);
    }
    // False lets the item handle the event itself.
    return false;
}

void VisualFocus::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}
