#pragma once

#include <QList>
#include <QMetaObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Keeps the window's toasts clear of a bar at the window's bottom: laid over
// the bar, it claims the height from its top edge down to the window's bottom
// edge while it is shown in a window, and gives the claim up once hidden or gone.
class ToastClearance : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ToastClearance(QQuickItem *parent = nullptr);
    ~ToastClearance() override;

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void refresh();
    // Moves of an ancestor or of the window's size move the top edge too.
    void follow();

    QList<QMetaObject::Connection> m_followed;
};
