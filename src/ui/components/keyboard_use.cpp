/*
 * Watches the application's input events and keeps one flag, set by a key press and cleared by a
 * pointer or touch press. The filter sits on the application object, so that object must exist
 * before instance() is first called.
 */
#include "ui/components/keyboard_use.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlEngine>

KeyboardUse::KeyboardUse(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

KeyboardUse &KeyboardUse::instance()
{
    static KeyboardUse use;
    return use;
}

KeyboardUse *KeyboardUse::create(QQmlEngine *, QJSEngine *)
{
    KeyboardUse *use = &instance();
    // Without this the QML engine would own the object and try to delete a static.
    QQmlEngine::setObjectOwnership(use, QQmlEngine::CppOwnership);
    return use;
}

int KeyboardUse::focusReason() const
{
    return m_active ? Qt::TabFocusReason : Qt::OtherFocusReason;
}

bool KeyboardUse::showsRing(int reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

bool KeyboardUse::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setActive(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setActive(false);
        break;
    default:
        break;
    }
    // The filter only observes: false lets the event go on to its receiver.
    return false;
}

void KeyboardUse::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
}
