#pragma once

#include <QObject>

class QKeyEvent;
class QQuickWindow;

// Return and Enter press the focused button as Space does: Qt Quick's buttons
// take only Space, so a keyboard user's Return on a focused button did nothing.
// Watches the key events of every window of the application while it lives.
class ButtonKeyActivation : public QObject {
    Q_OBJECT

public:
    explicit ButtonKeyActivation(QObject *parent = nullptr);

    // Whether this key, with these modifiers, presses a focused button.
    static bool presses(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool focusIsOnButton(QQuickWindow *window);
    bool relay(QQuickWindow *window, QKeyEvent *key);

    bool m_pressing = false;
};
