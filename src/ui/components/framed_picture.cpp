/*
 * Scales a picture until it covers the frame, then paints it through a rounded clip onto a
 * transparent image.
 */
#include "ui/components/framed_picture.h"

#include <QPainter>
#include <QPainterPath>

QImage FramedPicture::cut(const QImage &picture, QSize size, qreal radius)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    // A 400 x 200 picture in a 100 x 100 frame scales to 200 x 100 and starts at x = (100 - 200) /
    // 2 = -50, losing 50 pixels on each side.
    const QSizeF covering = QSizeF(picture.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    const QRectF drawn(
        QPointF((size.width() - covering.width()) / 2, (size.height() - covering.height()) / 2), covering);
    QImage framed(size, QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::transparent);
    QPainter painter(&framed);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.setClipPath(outline);
    painter.drawImage(drawn, picture);
    return framed;
}
