#pragma once

#include <QAccessibleObject>
#include <QAccessibleTextInterface>
#include <QPointer>

class QQuickItem;

// What assistive programs learn of a password field: an editable text with the
// password state, its name (the field's `accessibleLabel` property) and its
// place, and no text at all. Qt's own face of a text field hands out the typed
// text (its value and its text interface) to any program of the session, even
// in password mode.
class PasswordFieldAccessible : public QAccessibleObject, public QAccessibleTextInterface {
public:
    explicit PasswordFieldAccessible(QQuickItem *field);

    // Puts this face in front of every single-line field that hides its text
    // or says it is a password field (Accessible.passwordEdit); once per process.
    static void install();

    bool isValid() const override;
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    QQuickItem *field() const;
    QVariant attached(const char *name) const;
};
