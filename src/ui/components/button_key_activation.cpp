#include "button_key_activation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

ButtonKeyActivation::ButtonKeyActivation(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool ButtonKeyActivation::presses(int key, Qt::KeyboardModifiers modifiers)
{
    const bool returnKey = key == Qt::Key_Return || key == Qt::Key_Enter;
    return returnKey && (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool ButtonKeyActivation::focusIsOnButton(QQuickWindow *window)
{
    const QQuickItem *focused = window->activeFocusItem();
    return focused && focused->isEnabled() && focused->inherits("QQuickAbstractButton");
}

bool ButtonKeyActivation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *window = qobject_cast<QQuickWindow *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    if (!window || !presses(key->key(), key->modifiers()))
        return false;
    return relay(window, key);
}

// The press goes to the window as Space; its release follows only when the
// press went, so that a Return that moved the focus onto a button (a dialog
// that opened on key down) does not press that button on key up.
bool ButtonKeyActivation::relay(QQuickWindow *window, QKeyEvent *key)
{
    const bool press = key->type() == QEvent::KeyPress;
    if (press && !focusIsOnButton(window))
        return false;
    if (!press && !m_pressing)
        return false;
    if (key->isAutoRepeat())
        return true;
    m_pressing = press;
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(window, &space);
    return true;
}
