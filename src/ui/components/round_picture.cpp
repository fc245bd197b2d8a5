/*
 * Cuts a picture to a centred disc by painting it through a round clip onto a transparent square,
 * without scaling.
 */
#include "ui/components/round_picture.h"

#include <QPainter>
#include <QPainterPath>

QImage RoundPicture::cut(const QImage &picture)
{
    if (picture.isNull())
        return picture;
    const int side = qMin(picture.width(), picture.height());
    // A 300x200 picture has side 200 and is taken from x 50, y 0.
    const QRect square((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
    QImage disc(side, side, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(outline);
    painter.drawImage(QPoint(0, 0), picture, square);
    return disc;
}
