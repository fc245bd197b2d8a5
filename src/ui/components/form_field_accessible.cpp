/*
 * Answers accessibility queries for QML text inputs by reading the item's properties at each call,
 * so no answer outlives a change of the field. install() registers a factory, the factory picks
 * the items, and Qt then questions the resulting object through the general interface or, by way
 * of interface_cast(), the text interface. Both take their text from readableText(), which is
 * empty while the echo mode hides the typing.
 */
#include "form_field_accessible.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

// TextInput.Normal; the other echo modes hide the typed text.
constexpr int normalEcho = 0;

bool hidesItsText(const QObject *object)
{
    // An object without the property gives an invalid variant, which converts to 0 and so counts
    // as showing its text.
    return object->property("echoMode").toInt() != normalEcho;
}

QAccessibleInterface *formFieldFactory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    // inherits() matches by class name, so types built on TextInput pass too. Returning null
    // leaves the object to the other factories and to Qt's own face.
    if (!item || !item->inherits("QQuickTextInput"))
        return nullptr;
    // A field that declares passwordField is taken even while its text shows, because its echo
    // mode can change after this choice.
    if (!hidesItsText(item) && item->metaObject()->indexOfProperty("passwordField") < 0)
        return nullptr;
    return new FormFieldAccessible(item);
}

} // namespace

FormFieldAccessible::FormFieldAccessible(QQuickItem *field)
    : QAccessibleObject(field)
{
}

void FormFieldAccessible::install()
{
    // The initialiser of the static runs at the first call only, so later calls do not register
    // the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&formFieldFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QQuickItem *FormFieldAccessible::field() const
{
    return static_cast<QQuickItem *>(object());
}

// A password field whose eye shows the text reads as the screen shows it.
bool FormFieldAccessible::isPassword() const
{
    return hidesItsText(object());
}

QString FormFieldAccessible::readableText() const
{
    return isPassword() ? QString() : object()->property("text").toString();
}

bool FormFieldAccessible::isValid() const
{
    // The base check must come first: once the item is destroyed, field() is null and must not be
    // dereferenced.
    return QAccessibleObject::isValid() && field()->window();
}

QWindow *FormFieldAccessible::window() const
{
    return field()->window();
}

// The nearest enclosing item whose face lists this field among its children
// (Qt skips the plain items between), else the window.
QAccessibleInterface *FormFieldAccessible::parent() const
{
    for (QQuickItem *up = field()->parentItem(); up; up = up->parentItem()) {
        // Asking the candidate for this child keeps both directions of the tree in agreement.
        QAccessibleInterface *candidate = QAccessible::queryAccessibleInterface(up);
        if (candidate && candidate->indexOfChild(this) >= 0)
            return candidate;
    }
    return field()->window() ? QAccessible::queryAccessibleInterface(field()->window()) : nullptr;
}

QAccessibleInterface *FormFieldAccessible::child(int) const
{
    return nullptr;
}

int FormFieldAccessible::childCount() const
{
    return 0;
}

int FormFieldAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QAccessibleInterface *FormFieldAccessible::focusChild() const
{
    return nullptr;
}

QString FormFieldAccessible::text(QAccessible::Text type) const
{
    // Qt blanks the attached name of a password field; the field names itself.
    if (type == QAccessible::Name)
        return object()->property("accessibleLabel").toString();
    if (type == QAccessible::Value)
        return readableText();
    return {};
}

void FormFieldAccessible::setText(QAccessible::Text, const QString &) {}

QRect FormFieldAccessible::rect() const
{
    QQuickItem *item = field();
    if (!item->window() || !item->isVisible())
        return {};
    // Scene coordinates are relative to the window, so the corner still has to be mapped: a field
    // at (20, 50) in a window whose content starts at (300, 100) is reported at (320, 150).
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRect(item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

QAccessible::Role FormFieldAccessible::role() const
{
    return QAccessible::EditableText;
}

QAccessible::State FormFieldAccessible::state() const
{
    QQuickItem *item = field();
    QAccessible::State state;
    state.editable = true;
    state.passwordEdit = isPassword();
    state.focusable = item->isEnabled();
    state.focused = item->hasActiveFocus();
    state.disabled = !item->isEnabled();
    state.invisible = !item->isVisible();
    return state;
}

void *FormFieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters: the text interface is the second base class, so its address differs from
    // that of the accessible object, and a void pointer cannot correct that later.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return nullptr;
}

// For a password field the text interface stands for an empty text: no
// characters, no caret movement and no selection that would tell the password's
// length or letters.
void FormFieldAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    // Index 0 is the one selection there can be. Other indexes, and hidden text, report the range
    // 0 to 0.
    const bool selected = selectionIndex == 0 && selectionCount() == 1;
    *startOffset = selected ? object()->property("selectionStart").toInt() : 0;
    *endOffset = selected ? object()->property("selectionEnd").toInt() : 0;
}

int FormFieldAccessible::selectionCount() const
{
    if (isPassword())
        return 0;
    // Equal ends mean no selection: 3 and 3 give 0, while 3 and 7 give 1.
    return object()->property("selectionStart").toInt() != object()->property("selectionEnd").toInt() ? 1 : 0;
}

void FormFieldAccessible::addSelection(int, int) {}

void FormFieldAccessible::removeSelection(int) {}

void FormFieldAccessible::setSelection(int, int, int) {}

int FormFieldAccessible::cursorPosition() const
{
    return isPassword() ? 0 : object()->property("cursorPosition").toInt();
}

void FormFieldAccessible::setCursorPosition(int position)
{
    if (!isPassword())
        object()->setProperty("cursorPosition", position);
}

QString FormFieldAccessible::text(int startOffset, int endOffset) const
{
    // The end offset is exclusive: 2 and 5 on "abcdef" give "cde".
    return readableText().mid(startOffset, endOffset - startOffset);
}

int FormFieldAccessible::characterCount() const
{
    return int(readableText().size());
}

QRect FormFieldAccessible::characterRect(int) const
{
    return {};
}

int FormFieldAccessible::offsetAtPoint(const QPoint &) const
{
    return -1;
}

void FormFieldAccessible::scrollToSubstring(int, int) {}

QString FormFieldAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
    return {};
}
