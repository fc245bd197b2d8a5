#pragma once

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

class LivekitBloc;

// Where a tile's video shows: tells the room client the visible part of this
// item's rectangle in the window whenever it changes (also when an ancestor
// moves, such as a scrolled list, or clips it), and hides the video when it
// goes away.
class RoomVideoSlot : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QString publicationSid READ publicationSid WRITE setPublicationSid NOTIFY publicationSidChanged)
    // The corner radius of the frame the video shows in; 0 for square corners.
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit RoomVideoSlot(QQuickItem *parent = nullptr);
    ~RoomVideoSlot() override;

    QString publicationSid() const { return m_sid; }
    void setPublicationSid(const QString &sid);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

signals:
    void publicationSidChanged();
    void cornerRadiusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void place();
    void hide(const QString &sid);
    void followAncestors();
    // The scene rectangle cut to every clipping ancestor.
    QRectF visibleSceneRect() const;

    QPointer<LivekitBloc> m_holder;
    QString m_sid;
    qreal m_cornerRadius = 0;
    QList<QMetaObject::Connection> m_ancestorConnections;
};
