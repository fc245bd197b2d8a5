#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// Lets a press through a modal popup that is fading out. A popup closed with
// Escape (or by its own buttons) is gone for the person at once, but while its
// exit transition runs it still blocks every press outside it, so the first
// click after it closed was lost. Placed once in the window, this makes every
// closing modal popup modeless at the next press, before the press is
// delivered, and modal again once it has closed.
class ClosingPopupPassThrough : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ClosingPopupPassThrough(QQuickItem *parent = nullptr);
    ~ClosingPopupPassThrough() override;

    // Makes the window's closing modal popups modeless; returns how many.
    int releaseClosingPopups();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void restoreModal();

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickWindow> m_window;
};
