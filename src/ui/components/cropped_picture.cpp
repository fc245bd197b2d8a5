/*
 * Turns a picture file into a cropped JPEG: decode, settle the area, encode, with an exception at
 * the first stage that fails. The caller owns the file returned.
 */
#include "ui/components/cropped_picture.h"

#include "core/failures.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QUrl>

namespace {

constexpr int jpegQuality = 80;

QString localPath(const QString &source)
{
    const QUrl url(source);
    return url.isLocalFile() ? url.toLocalFile() : source;
}

} // namespace

QRect CroppedPicture::centredSquare(QSize size)
{
    const int side = qMin(size.width(), size.height());
    // For 400 x 300 the side is 300 and the left edge (400 - 300) / 2 = 50.
    return QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side);
}

std::unique_ptr<QTemporaryFile> CroppedPicture::write(const QString &source, QRect crop)
{
    QImageReader reader(localPath(source));
    // Applies the orientation stored in the file, so the crop is measured on the picture as it is
    // meant to be seen.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        throw Exception(
            QStringLiteral("The picture %1 cannot be read: %2").arg(source, reader.errorString()));
    }
    // A crop reaching past the edge is trimmed, so the result can be other than square.
    const QRect area = crop.isValid() ? crop.intersected(picture.rect()) : centredSquare(picture.size());
    if (area.isEmpty()) {
        throw Exception(QStringLiteral("The crop lies outside the picture %1").arg(source));
    }
    auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("cropped_XXXXXX.jpg")));
    if (!file->open()) {
        throw Exception(QStringLiteral("The cropped picture cannot be written: %1").arg(file->errorString()));
    }
    if (!picture.copy(area).save(file.get(), "JPG", jpegQuality) || !file->flush()) {
        throw Exception(QStringLiteral("The cropped picture cannot be written: %1").arg(file->errorString()));
    }
    return file;
}
