#pragma once

#include "live/decode_budget.h"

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
//
// What a picture costs to decode is worked out from its header before any
// decoding: the picture at its drawn size, what its decoder reads at full
// size first (the whole of a GIF, a WebP or an interlaced PNG; a JPEG at the
// nearest eighth its decoder scales to while reading) and the coefficients a
// progressive JPEG keeps for the whole picture whatever size it is read at.
// A picture that costs more than the budget is refused unread; the others
// share the budget, so the pictures of a page decoded at one time never cost
// more together.
class PictureDecoder {
public:
    // What the pictures being decoded at one time may cost together, and so
    // the most one picture may cost.
    static constexpr qint64 decodeBudgetBytes = 48 * 1024 * 1024;
    // The decoders' own image allocations (QImageReader::setAllocationLimit),
    // behind the cost worked out beforehand.
    static constexpr int allocationLimitMegabytes = int(decodeBudgetBytes / (1024 * 1024));
    // A picture whose header declares more pixels is refused unread: it
    // bounds the time a decoder that scales while reading spends on it.
    static constexpr qint64 maxPixels = 64 * 1024 * 1024;
    // The longest side of a picture decoded without a drawn size.
    static constexpr int maxUndrawnSide = 1024;

    struct Outcome {
        QImage image;
        // What the header declares; invalid when it could not be read.
        QSize declared;
        // Empty when the picture was decoded.
        QString error;
    };

    // `drawn` is the size the view asks for (either side may be 0 for "follow
    // the other one"), an invalid or empty one means maxUndrawnSide on both
    // sides. A larger picture is scaled down to fit it, keeping its aspect
    // ratio; a smaller one is never scaled up. The decode waits for its cost
    // in the process's shared budget (or in `budget`).
    static Outcome decode(QByteArray bytes, QSize drawn);
    static Outcome decode(QByteArray bytes, QSize drawn, DecodeBudget &budget);
    static DecodeBudget &sharedBudget();
    // The bytes the decoder of `format` takes to read `bytes`, whose header
    // declares `declared` pixels, at `target`; -1 when the header cannot be read.
    static qint64 decodeCost(const QByteArray &format, const QByteArray &bytes, QSize declared, QSize target);
    // The size the picture declares before any scaling, read by the decoder
    // of its first bytes; an invalid size when it declares none.
    static QSize declaredSize(QByteArray bytes);
    // The size `decode` reads a picture of `declared` pixels at.
    static QSize targetSize(QSize declared, QSize drawn);
    // The format of the picture by its first bytes ("png", "jpeg", "webp" or
    // "gif"), empty for any other.
    static QByteArray formatOf(const QByteArray &bytes);
};
