#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Where the room's browser page is made while a room is joined: the shell
// places one under its pages, filling the window. Without one, a room
// cannot be joined.
class RoomSurfaceHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit RoomSurfaceHost(QQuickItem *parent = nullptr);
    ~RoomSurfaceHost() override;

protected:
    void componentComplete() override;
};
