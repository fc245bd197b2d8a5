/*
 * Recognises a picture by its first bytes, works out from its header what decoding would take, and
 * reads it scaled to the wanted size while holding a lease on a byte budget. The order in decode
 * matters: format, declared size, pixel limit, target size, cost, budget, read. Each step relies
 * on the ones before it, and the first that fails returns an Outcome with an error text and no
 * image. The cost functions mirror how the decoders use memory, so they must change together with
 * the way the reader is set up.
 */
#include "live/picture_decoder.h"

#include "live/jpeg_header.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 bytesPerPixel = 4;
// A decoder's rows in flight: a few lines of the full width, of every channel.
constexpr qint64 rowBytesPerColumn = 64;
// A GIF frame is drawn over a full-size canvas that may be kept to restore.
constexpr qint64 gifCanvases = 2;

// Widened before multiplying: 50000 x 50000 is 2,500,000,000, past the range of int.
qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

// Rounds up, so a cost one byte over 48 MB is reported as 49 MB and not as 48.
qint64 megabytes(qint64 bytes)
{
    return (bytes + 1024 * 1024 - 1) / (1024 * 1024);
}

// The reader of `format` alone over `buffer`, its own guesses off.
void restrictToFormat(QImageReader &reader, const QByteArray &format)
{
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // A static setting in Qt: it holds for all readers of the process, not only this one.
    reader.setAllocationLimit(PictureDecoder::allocationLimitMegabytes);
}

// A plain PNG is read row by row, an interlaced one needs the whole picture first. For 1000 x 1000
// at 8 bits drawn at 100 x 100 that is 40,000 + 64,000 bytes, and 4,000,000 more when interlaced.
qint64 pngCost(const QByteArray &bytes, QSize declared, QSize target)
{
    // IHDR: bit depth at byte 24, interlace method at byte 28.
    if (bytes.size() <= 28)
        return -1;
    const qint64 pixelBytes = quint8(bytes.at(24)) == 16 ? 2 * bytesPerPixel : bytesPerPixel;
    const bool interlaced = quint8(bytes.at(28)) != 0;
    const qint64 whole = interlaced ? pixelsOf(declared) * pixelBytes : 0;
    return whole + pixelsOf(target) * pixelBytes + declared.width() * rowBytesPerColumn;
}

// Qt asks libjpeg for the smallest eighth of the picture at least as large as
// the target, then scales that to the target.
QSize jpegReadSize(QSize declared, QSize target)
{
    if (target == declared)
        return declared;
    // The smaller ratio decides, so that both sides still cover the target. 4000 x 3000 for 1024 x
    // 768 gives 3.9, 8 / 3.9 rounds up to 3 eighths, and the read size is 1500 x 1125.
    const double factor =
        std::min(double(declared.width()) / target.width(), double(declared.height()) / target.height());
    const int eighths = std::clamp(int(std::ceil(8 / factor)), 1, 8);
    return QSize(int((qint64(declared.width()) * eighths + 7) / 8),
                 int((qint64(declared.height()) * eighths + 7) / 8));
}

qint64 jpegCost(const QByteArray &bytes, QSize declared, QSize target)
{
    const std::optional<JpegHeader> header = JpegHeader::read(bytes);
    if (!header)
        return -1;
    const QSize read = jpegReadSize(declared, target);
    // A read that lands exactly on the target needs no second image.
    const qint64 scaled = read == target ? 0 : pixelsOf(target) * bytesPerPixel;
    return header->coefficientBytes() + pixelsOf(read) * bytesPerPixel + scaled +
           declared.width() * rowBytesPerColumn * header->components.size();
}

} // namespace

QByteArray PictureDecoder::formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    // Bytes 4 to 7 hold the RIFF length and are skipped. On shorter input mid() returns fewer
    // bytes, which do not match.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}

DecodeBudget &PictureDecoder::sharedBudget()
{
    static DecodeBudget budget(decodeBudgetBytes);
    return budget;
}

qint64 PictureDecoder::decodeCost(const QByteArray &format, const QByteArray &bytes, QSize declared,
                                  QSize target)
{
    if (format == "png")
        return pngCost(bytes, declared, target);
    if (format == "jpeg")
        return jpegCost(bytes, declared, target);
    // Both formats are composed at full size before scaling, so the declared size counts even for
    // a tiny target.
    const qint64 canvases = format == "gif" ? gifCanvases : 1;
    return pixelsOf(declared) * bytesPerPixel * canvases + pixelsOf(target) * bytesPerPixel;
}

QSize PictureDecoder::declaredSize(QByteArray bytes)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return {};
    // QBuffer needs a non-const array, hence the parameter by value. The buffer is declared before
    // the reader so that it outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    restrictToFormat(reader, format);
    return reader.size();
}

PictureDecoder::Outcome PictureDecoder::decode(QByteArray bytes, QSize drawn)
{
    return decode(std::move(bytes), drawn, sharedBudget());
}

PictureDecoder::Outcome PictureDecoder::decode(QByteArray bytes, QSize drawn, DecodeBudget &budget)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return {{}, {}, QStringLiteral("its first bytes are not those of a PNG, JPEG, WebP or GIF picture")};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    restrictToFormat(reader, format);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return {{}, {}, QStringLiteral("it could not be decoded (%1)").arg(reader.errorString())};
    if (pixelsOf(declared) > maxPixels)
        return {
            {},
            declared,
            QStringLiteral("its header declares %1 x %2 pixels, more than the %3 pixels a picture may have")
                .arg(declared.width())
                .arg(declared.height())
                .arg(maxPixels)};
    const QSize target = targetSize(declared, drawn);
    const qint64 cost = decodeCost(format, bytes, declared, target);
    if (cost < 0)
        return {{}, declared, QStringLiteral("its header could not be read")};
    // Tested before acquire, which is thus asked only for costs within the whole budget.
    if (cost > budget.bytes())
        return {{},
                declared,
                QStringLiteral("decoding its %1 x %2 pixels would take %3 MB, more than the %4 MB pictures "
                               "may take at once")
                    .arg(declared.width())
                    .arg(declared.height())
                    .arg(megabytes(cost))
                    .arg(megabytes(budget.bytes()))};
    if (target != declared)
        reader.setScaledSize(target);
    // Held by name until decode returns, so it spans the read. The returned image is no longer
    // covered by it.
    const DecodeBudget::Lease lease = budget.acquire(cost);
    QImage image = reader.read();
    if (image.isNull())
        return {{}, declared, QStringLiteral("it could not be decoded (%1)").arg(reader.errorString())};
    return {std::move(image), declared, {}};
}

QSize PictureDecoder::targetSize(QSize declared, QSize drawn)
{
    // A missing side becomes unbounded: 4000 x 3000 drawn at 800 x 0 gives 800 x 600.
    QSize bound = drawn;
    if (drawn.width() <= 0 && drawn.height() <= 0)
        bound = QSize(maxUndrawnSide, maxUndrawnSide);
    else if (drawn.width() <= 0)
        bound.setWidth(std::numeric_limits<int>::max());
    else if (drawn.height() <= 0)
        bound.setHeight(std::numeric_limits<int>::max());
    if (declared.width() <= bound.width() && declared.height() <= bound.height())
        return declared;
    // Integer scaling can bring a thin side to 0: 10000 x 2 within 100 x 100 gives 100 x 0, raised
    // here to 100 x 1. jpegReadSize divides by both sides.
    return declared.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}
