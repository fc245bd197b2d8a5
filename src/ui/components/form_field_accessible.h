#pragma once

#include <QAccessibleObject>
#include <QAccessibleTextInterface>
#include <QPointer>

class QQuickItem;

// The accessible face of a form's single-line field (one that declares a
// `passwordField` property, as MoleculeTextField's does) and of every field that
// hides its text. It gives the role, the name (the field's `accessibleLabel`),
// the place and, for a password field that hides its text, the password state
// and no text at all: Qt's own face hands out the typed text (its value and its
// text interface) to any program of the session, even in password mode. Once
// the field's eye shows the password, the field reads as the screen shows it.
// The choice is made when a
// field is first asked for, often before its bindings ran, so the face reads
// the field's kind at every question.
class FormFieldAccessible : public QAccessibleObject, public QAccessibleTextInterface {
public:
    explicit FormFieldAccessible(QQuickItem *field);

    // Puts this face in front of the fields above; once per process.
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
    bool isPassword() const;
    // What the field hands out: its text, or nothing for a password field.
    QString readableText() const;
};
