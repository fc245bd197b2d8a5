#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// Lets a press through a popup that is fading out. A popup closed with Escape
// (or by its own buttons) is gone for the person at once, but while its exit
// transition runs a modal one still blocks every press outside it, and any one
// takes the presses on its own fading panel, so the first click after it
// closed was lost. Placed once in the window, this takes every closing popup
// out of the pointer's way at the next press, before the press is delivered:
// modeless, its panel disabled and holding no point; as it was once it has closed.
class ClosingPopupPassThrough : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ClosingPopupPassThrough(QQuickItem *parent = nullptr);
    ~ClosingPopupPassThrough() override;

    // Takes the window's closing popups out of the pointer's way; returns how many.
    int releaseClosingPopups();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void restore();

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickWindow> m_window;
    // The mask of a released popup's panel: an empty item holds no point.
    QQuickItem m_noPoint;
};
