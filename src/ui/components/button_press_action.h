#pragma once

#include <QObject>

class QAccessibleInterface;
class QQuickItem;

// Press, the accessibility action of a button, does what its click does. Qt
// 6.4's buttons offer Press to assistive tools (voice control, switch access, a
// screen reader's "click") and answer that it was done, but nothing happens;
// its item delegates (the side menu's entries) do not even offer it. When a tool
// first asks for a button, one of these ties the button's Press to its
// `clicked`, as a pointer's click of an enabled, shown button emits it. A
// checkable button keeps Qt's Toggle. So a button needs no
// `Accessible.onPressAction` of its own (one would press it twice).
class ButtonPressAction : public QObject {
    Q_OBJECT

public:
    // Ties every button a tool asks for from now on; once per process.
    static void install();

private:
    explicit ButtonPressAction(QQuickItem *button, QObject *accessible);

    static QAccessibleInterface *tieOnFirstQuestion(const QString &className, QObject *object);
    // The button's Accessible attached object, made when it has none yet.
    static QObject *accessibleOf(QQuickItem *button);

    Q_SLOT void press();
};
