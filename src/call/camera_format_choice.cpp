/*
 * Scores each offered camera format against the wanted size and rate, and returns the index of the
 * lowest score in one pass.
 */
#include "call/camera_format_choice.h"

#include <cmath>
#include <cstdlib>
#include <tuple>

namespace {

float frameRateDistance(const CameraFormatOffer &offer, float wanted)
{
    if (wanted < offer.minFrameRate)
        return offer.minFrameRate - wanted;
    if (wanted > offer.maxFrameRate)
        return wanted - offer.maxFrameRate;
    // A range of 15 to 30 gives 0 for a wanted 24 and 30 for a wanted 60.
    return 0;
}

std::tuple<qint64, qint64, float> distance(const CameraFormatOffer &offer, QSize wanted, float frameRate)
{
    const qint64 area = qint64(offer.resolution.width()) * offer.resolution.height();
    const qint64 wantedArea = qint64(wanted.width()) * wanted.height();
    const qint64 shape = std::llabs(qint64(offer.resolution.width()) - wanted.width()) +
                         std::llabs(qint64(offer.resolution.height()) - wanted.height());
    // Tuples compare left to right, so a later part only breaks ties. For 1280 x 720, 640 x 480
    // (614400 pixels off) beats 1920 x 1080 (1152000 off).
    return {std::llabs(area - wantedArea), shape, frameRateDistance(offer, frameRate)};
}

} // namespace

std::optional<qsizetype> nearestCameraFormat(const QList<CameraFormatOffer> &offers, QSize wanted,
                                             float frameRate)
{
    std::optional<qsizetype> best;
    std::tuple<qint64, qint64, float> bestDistance;
    for (qsizetype index = 0; index < offers.size(); ++index) {
        const auto current = distance(offers.at(index), wanted, frameRate);
        // The strict comparison keeps the earlier of equal offers.
        if (!best || current < bestDistance) {
            best = index;
            bestDistance = current;
        }
    }
    return best;
}
