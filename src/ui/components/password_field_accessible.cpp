/*
 * Replaces the accessible face of password fields with one that reveals no typed text. The factory
 * decides for each object whether it needs this face. The face then answers from the live item:
 * its name, description, place and state are read on each call, while the text interface gives
 * fixed empty answers.
 */
#include "password_field_accessible.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// TextInput.Normal; the other echo modes hide the typed text.
constexpr int normalEcho = 0;

bool hidesItsText(QObject *object)
{
    // An object without the property reads as 0, so it counts as showing its text.
    return object->property("echoMode").toInt() != normalEcho;
}

// Reads a property of the Accessible attached type. The name is resolved in the object's own QML
// context, so an object without one gives an invalid value, which toBool() and toString() turn
// into false and an empty string.
QVariant attachedOf(QObject *object, const char *name)
{
    QQmlContext *context = qmlContext(object);
    if (!context)
        return {};
    return QQmlProperty(object, QStringLiteral("Accessible.") + QLatin1String(name), context).read();
}

QAccessibleInterface *passwordFieldFactory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    // Compared by class name, since the text input's class is not part of Qt Quick's public
    // headers. A null answer leaves the object to the other factories.
    if (!item || !item->inherits("QQuickTextInput"))
        return nullptr;
    // Qt keeps the interface it made for an object, so the echo mode counts at the moment of the
    // first query. A field that declares passwordEdit gets this face even if its text is shown at
    // that moment.
    if (!hidesItsText(item) && !attachedOf(item, "passwordEdit").toBool())
        return nullptr;
    return new PasswordFieldAccessible(item);
}

} // namespace

PasswordFieldAccessible::PasswordFieldAccessible(QQuickItem *field)
    : QAccessibleObject(field)
{
}

void PasswordFieldAccessible::install()
{
    // A local static is initialised once, so further calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&passwordFieldFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The cast holds because the constructor accepts nothing but a QQuickItem. It gives null once the
// item is destroyed.
QQuickItem *PasswordFieldAccessible::field() const { return static_cast<QQuickItem *>(object()); }

QVariant PasswordFieldAccessible::attached(const char *name) const { return attachedOf(object(), name); }

// The base check must come first: it fails when the item is gone, and field() would then be null.
bool PasswordFieldAccessible::isValid() const { return QAccessibleObject::isValid() && field()->window(); }

QWindow *PasswordFieldAccessible::window() const { return field()->window(); }

// The nearest enclosing item whose face lists this field among its children
// (Qt skips the plain items between), else the window.
QAccessibleInterface *PasswordFieldAccessible::parent() const
{
    for (QQuickItem *up = field()->parentItem(); up; up = up->parentItem()) {
        QAccessibleInterface *candidate = QAccessible::queryAccessibleInterface(up);
        if (candidate && candidate->indexOfChild(this) >= 0)
            return candidate;
    }
    return field()->window() ? QAccessible::queryAccessibleInterface(field()->window()) : nullptr;
}

// The field is a leaf of the accessible tree, so the child methods report nothing below it.
QAccessibleInterface *PasswordFieldAccessible::child(int) const { return nullptr; }

int PasswordFieldAccessible::childCount() const { return 0; }

int PasswordFieldAccessible::indexOfChild(const QAccessibleInterface *) const { return -1; }

QAccessibleInterface *PasswordFieldAccessible::focusChild() const { return nullptr; }

QString PasswordFieldAccessible::text(QAccessible::Text type) const
{
    // Qt blanks the attached name of a password field; the field names itself.
    if (type == QAccessible::Name)
        return object()->property("accessibleLabel").toString();
    if (type == QAccessible::Description)
        return attached("description").toString();
    // Every other kind of text, the value included, is answered with an empty string.
    return {};
}

// Ignored, so text cannot be entered into the field through this interface.
void PasswordFieldAccessible::setText(QAccessible::Text, const QString &) {}

QRect PasswordFieldAccessible::rect() const
{
    QQuickItem *item = field();
    if (!item->window() || !item->isVisible())
        return {};
    // Item to scene to screen: a field at (40, 60) in a window whose content starts at (100, 200)
    // is reported at (140, 260).
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRect(item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

QAccessible::Role PasswordFieldAccessible::role() const { return QAccessible::EditableText; }

QAccessible::State PasswordFieldAccessible::state() const
{
    QQuickItem *item = field();
    QAccessible::State state;
    state.editable = true;
    state.passwordEdit = true;
    state.focusable = item->isEnabled();
    state.focused = item->hasActiveFocus();
    state.disabled = !item->isEnabled();
    state.invisible = !item->isVisible();
    return state;
}

void *PasswordFieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast is needed because the caller receives a bare pointer: with two base classes, the
    // text interface lies at another address than the object's first base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return nullptr;
}

// The text interface stands for an empty text: no characters, no caret
// movement and no selection that would tell the password's length or letters.
void PasswordFieldAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

int PasswordFieldAccessible::selectionCount() const { return 0; }

void PasswordFieldAccessible::addSelection(int, int) {}

void PasswordFieldAccessible::removeSelection(int) {}

void PasswordFieldAccessible::setSelection(int, int, int) {}

int PasswordFieldAccessible::cursorPosition() const { return 0; }

void PasswordFieldAccessible::setCursorPosition(int) {}

QString PasswordFieldAccessible::text(int, int) const { return {}; }

int PasswordFieldAccessible::characterCount() const { return 0; }

QRect PasswordFieldAccessible::characterRect(int) const { return {}; }

// No point lies over a character, because the text is presented as empty.
int PasswordFieldAccessible::offsetAtPoint(const QPoint &) const { return -1; }

void PasswordFieldAccessible::scrollToSubstring(int, int) {}

QString PasswordFieldAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
    return {};
}
