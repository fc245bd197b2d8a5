#pragma once

#include <QList>
#include <QSize>

#include <optional>

// One capture format a camera offers.
struct CameraFormatOffer {
    QSize resolution;
    float minFrameRate = 0;
    float maxFrameRate = 0;
};

// The position of the offer nearest the wanted size and frame rate: the
// smallest difference in pixel count first, then in width plus height, then
// the frame-rate range nearest the wanted rate (zero when the range holds it);
// ties keep the earlier offer. None for an empty list.
std::optional<qsizetype> nearestCameraFormat(const QList<CameraFormatOffer> &offers, QSize wanted,
                                             float frameRate);
