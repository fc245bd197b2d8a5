#pragma once

#include <QImage>

// Avatars are drawn in round frames; an item's clip is always rectangular, so
// the picture itself is cut round before it reaches the screen.
class RoundPicture {
public:
    // The largest centred square of `picture` cut to the disc it encloses, with
    // transparent corners and a smoothed edge; a null picture stays null.
    static QImage cut(const QImage &picture);
};
