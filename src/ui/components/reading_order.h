#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Keeps the children of `container` in the order they stand on screen, top to
// bottom. A screen reader reads, and Tab moves, in child order; a list that
// lays its delegates out bottom to top (a chat history, newest at the bottom)
// creates them newest first and older pages last, so its accessible tree would
// read from the bottom up. Only the child order changes: positions, sizes and
// what the list creates stay the list's own.
class ReadingOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *container READ container WRITE setContainer NOTIFY containerChanged)

public:
    using QObject::QObject;

    QQuickItem *container() const { return m_container; }
    void setContainer(QQuickItem *container);

    // Restacks the children of `container` by their y, keeping the order of
    // those that stand at the same height.
    static void arrange(QQuickItem *container);

signals:
    void containerChanged();

private:
    void follow();
    void arrangeLater();

    QPointer<QQuickItem> m_container;
    bool m_pending = false;
};
