#pragma once

#include <QImage>
#include <QSize>

// Pictures shown in rounded frames: an item's clip is always rectangular and
// masks need shaders some renderers lack, so the picture itself is cut to the
// frame before it reaches the screen.
class FramedPicture {
public:
    // The picture filling a frame of `size` pixels as a centred crop (the
    // picture's aspect kept), with corners rounded by `radius` pixels and
    // transparent outside them; a null picture or an empty size gives a null one.
    static QImage cut(const QImage &picture, QSize size, qreal radius);
};
