#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes a fetched picture at the size it is drawn. Safe to run on any
// thread: pictures are decoded off the GUI thread.
class PictureDecoder {
public:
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
};
