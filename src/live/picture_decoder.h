#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes a fetched picture at the size it is drawn. Safe to run on any
// thread: pictures are decoded off the GUI thread. A picture from the network
// is read only as PNG, JPEG, WebP or GIF, recognised by its first bytes and
// read by that format's decoder alone: never SVG (Qt's SVG reader inflates
// and parses a whole compressed document before any bound is checked), nor a
// format that a suffix, a content type or a decoder's own guess names.
class PictureDecoder {
public:
    // The decoders' own allocations (QImageReader::setAllocationLimit): the
    // largest picture the bounds below let through is 64 MB.
    static constexpr int allocationLimitMegabytes = 80;
    // A picture whose header declares more pixels is refused unread. The
    // decoders of PNG and JPEG read such a picture into its scaled size line
    // by line, so this bounds their time, not their memory.
    static constexpr qint64 maxPixels = 64 * 1024 * 1024;
    // The bound for formats whose decoder reads the whole picture before it is
    // scaled, so their memory stays within 64 MB.
    static constexpr qint64 maxUnscaledPixels = 16 * 1024 * 1024;
    // The longest side of a picture decoded without a drawn size.
    static constexpr int maxUndrawnSide = 1024;

    struct Outcome {
        QImage image;
        // Empty when the picture was decoded.
        QString error;
    };

    // `drawn` is the size the view asks for (either side may be 0 for "follow
    // the other one"), an invalid or empty one means maxUndrawnSide on both
    // sides. A larger picture is scaled down to fit it, keeping its aspect
    // ratio; a smaller one is never scaled up.
    static Outcome decode(QByteArray bytes, QSize drawn);
    // The size `decode` reads a picture of `declared` pixels at.
    static QSize targetSize(QSize declared, QSize drawn);
    // The format of the picture by its first bytes ("png", "jpeg", "webp" or
    // "gif"), empty for any other.
    static QByteArray formatOf(const QByteArray &bytes);
};
