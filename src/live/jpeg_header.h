#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

#include <optional>

// What a JPEG's markers say about the memory its decoder needs, read up to
// the first scan: the frame's size, its components' sampling and whether the
// decoder has to keep the whole picture's coefficients. libjpeg keeps them
// for every progressive or otherwise multi-scan picture (and for the
// arithmetic and lossless kinds), whatever size the picture is read at.
class JpegHeader {
public:
    struct Component {
        int horizontalSampling = 1;
        int verticalSampling = 1;
    };

    QSize size;
    QList<Component> components;
    bool keepsCoefficients = false;

    // None when the markers end, or are cut, before the first scan, or the
    // frame header is malformed.
    static std::optional<JpegHeader> read(const QByteArray &bytes);
    // The bytes of the whole picture's coefficient blocks (64 two-byte values
    // each, per component, padded to whole sampling units); 0 when the decoder
    // keeps none.
    qint64 coefficientBytes() const;
};
