#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSharedPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItemGrabResult;

// A blur of what lies behind the item, drawn by the scene graph's plain image
// node, so it shows on every renderer Qt Quick may pick (the software one
// too, where shader effects draw nothing). It grabs `source` (the page under a
// popup, never the popup's own layer) when it or the window shows and when
// the window or the item changes size, blurs the part under itself off the GUI
// thread and shows it with its corners rounded. What changes behind it while
// it stays open is not followed.
class BackdropBlur : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal sigma READ sigma WRITE setSigma NOTIFY sigmaChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // A blur of the latest grab is shown.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit BackdropBlur(QQuickItem *parent = nullptr);
    ~BackdropBlur() override;

    QQuickItem *source() const { return m_source; }
    void setSource(QQuickItem *source);
    qreal sigma() const { return m_sigma; }
    void setSigma(qreal sigma);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool ready() const { return m_ready; }

    // Grabs and blurs anew.
    Q_INVOKABLE void refresh();

    // The part `area` of `picture` (in its pixels) laid over `under` and blurred
    // with a Gaussian of `sigma` pixels, `size` pixels large, outside a rounded
    // rectangle of corner `radius` (in the result's pixels) transparent.
    static QImage blurredPart(const QImage &picture, const QColor &under, const QRectF &area, qreal sigma,
                              const QSize &size, qreal radius);

signals:
    void sourceChanged();
    void sigmaChanged();
    void radiusChanged();
    void readyChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void grabbed();
    void show(const QImage &image, int generation);
    void setReady(bool ready);
    void followWindow(QQuickWindow *window);

    QPointer<QQuickItem> m_source;
    QList<QMetaObject::Connection> m_windowConnections;
    QSharedPointer<QQuickItemGrabResult> m_grab;
    QImage m_image;
    qreal m_sigma = 15;
    qreal m_radius = 0;
    int m_generation = 0;
    bool m_imageChanged = false;
    bool m_ready = false;
};
