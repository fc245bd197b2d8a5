/*
 * Runs as an accessibility factory: Qt calls it when it wants an interface for an object, and that
 * moment is used to hang a child object on a button. The child links the pressAction signal of the
 * button's Accessible object to the button's clicked signal. It also marks the button as tied, so
 * a later call leaves it alone, and the button owns it.
 */
#include "button_press_action.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>

namespace {

QObject *attachedChild(QObject *button)
{
    for (QObject *child : button->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

} // namespace

void ButtonPressAction::install()
{
    // The static's initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&ButtonPressAction::tieOnFirstQuestion);
        return true;
    }();
    Q_UNUSED(installed);
}

ButtonPressAction::ButtonPressAction(QQuickItem *button, QObject *accessible)
    : QObject(button)
{
    connect(accessible, SIGNAL(pressAction()), this, SLOT(press()));
}

// Builds no face itself: Qt's own follows, with Press now tied.
QAccessibleInterface *ButtonPressAction::tieOnFirstQuestion(const QString &, QObject *object)
{
    auto *button = qobject_cast<QQuickItem *>(object);
    if (!button || !button->inherits("QQuickAbstractButton") || button->property("checkable").toBool() ||
        button->findChild<ButtonPressAction *>(QString(), Qt::FindDirectChildrenOnly))
        return nullptr;
    if (QObject *accessible = accessibleOf(button))
        new ButtonPressAction(button, accessible);
    return nullptr;
}

QObject *ButtonPressAction::accessibleOf(QQuickItem *button)
{
    if (QObject *accessible = attachedChild(button))
        return accessible;
    // Reading an attached property makes the attached object.
    QQmlProperty(button, QStringLiteral("Accessible.role"), qmlContext(button)).read();
    return attachedChild(button);
}

void ButtonPressAction::press()
{
    // The cast holds because the constructor takes a QQuickItem as the parent.
    auto *button = static_cast<QQuickItem *>(parent());
    if (button->isEnabled() && button->isVisible())
        QMetaObject::invokeMethod(button, "clicked");
}
