#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Qt's visualFocus for any item: whether it holds the active focus that came
// from the keyboard (Tab, Shift+Tab or a shortcut, see KeyboardUse::showsRing).
// Qt Quick's controls have the property themselves; a plain item that Tab
// reaches (activeFocusOnTab) has no focus reason of its own to read.
class VisualFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    using QObject::QObject;

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    bool shown() const { return m_shown; }

signals:
    void itemChanged();
    void shownChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShown(bool shown);

    QPointer<QQuickItem> m_item;
    bool m_shown = false;
};
