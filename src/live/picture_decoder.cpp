#include "live/picture_decoder.h"

#include <QBuffer>
#include <QImageReader>

QByteArray PictureDecoder::formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}

PictureDecoder::Outcome PictureDecoder::decode(QByteArray bytes, QSize drawn)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return {{}, QStringLiteral("its first bytes are not those of a PNG, JPEG, WebP or GIF picture")};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(allocationLimitMegabytes);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return {{}, QStringLiteral("it could not be decoded (%1)").arg(reader.errorString())};
    const bool scalesWhileReading = reader.supportsOption(QImageIOHandler::ScaledSize);
    const qint64 bound = scalesWhileReading ? maxPixels : maxUnscaledPixels;
    if (qint64(declared.width()) * declared.height() > bound)
        return {
            {},
            QStringLiteral("its header declares %1 x %2 pixels, more than the %3 pixels a picture may have")
                .arg(declared.width())
                .arg(declared.height())
                .arg(bound)};
    const QSize target = targetSize(declared, drawn);
    if (target != declared)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {{}, QStringLiteral("it could not be decoded (%1)").arg(reader.errorString())};
    return {std::move(image), {}};
}

QSize PictureDecoder::targetSize(QSize declared, QSize drawn)
{
    QSize bound = drawn;
    if (drawn.width() <= 0 && drawn.height() <= 0)
        bound = QSize(maxUndrawnSide, maxUndrawnSide);
    else if (drawn.width() <= 0)
        bound.setWidth(std::numeric_limits<int>::max());
    else if (drawn.height() <= 0)
        bound.setHeight(std::numeric_limits<int>::max());
    if (declared.width() <= bound.width() && declared.height() <= bound.height())
        return declared;
    return declared.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}
