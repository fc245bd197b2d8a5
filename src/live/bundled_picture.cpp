/*
 * Decodes a picture in the format its file suffix names, with the reader doing the scaling when a
 * size is asked for.
 */
#include "live/bundled_picture.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

QSize scaledWithin(const QSize &natural, const QSize &requested)
{
    // The width follows the height: 200x100 at height 50 becomes 100x50. qMax keeps a very narrow
    // picture from rounding to width 0.
    if (requested.width() <= 0)
        return QSize(qMax(1, natural.width() * requested.height() / natural.height()), requested.height());
    if (requested.height() <= 0)
        return QSize(requested.width(), qMax(1, natural.height() * requested.width() / natural.width()));
    return natural.scaled(requested, Qt::KeepAspectRatio);
}

} // namespace

QImage BundledPicture::read(const QString &path, const QSize &requested)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QSize natural = reader.size();
    // An unknown or empty natural size skips the scaling, since scaledWithin divides by its sides.
    if (natural.isValid() && !natural.isEmpty() && (requested.width() > 0 || requested.height() > 0))
        reader.setScaledSize(scaledWithin(natural, requested));
    return reader.read();
}
