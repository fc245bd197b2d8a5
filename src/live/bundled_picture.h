#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads a picture of the bundle by the reader of its file's suffix alone: a
// reader left to guess the format loads every format's library the system has
// to ask each one, which costs a start that draws only PNG and SVG pictures
// those libraries' time and memory.
class BundledPicture {
public:
    // At `requested` (either side 0 follows the other, keeping the shape) or,
    // for an invalid or empty one, at its own size; a null image when the file
    // cannot be read.
    static QImage read(const QString &path, const QSize &requested = {});
};
