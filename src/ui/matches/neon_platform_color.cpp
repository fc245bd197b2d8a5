/*
 * Maps a platform id to its accent colour through fixed id lists and lightens colours channel by
 * channel.
 */
#include "ui/matches/neon_platform_color.h"

#include <QList>

namespace {

const QList<qint64> playstationIds{15, 16, 17, 18, 19, 187};
const QList<qint64> xboxIds{1, 14, 186};
const QList<qint64> nintendoIds{7, 8, 9, 10, 11};
constexpr qint64 pcId = 4;
constexpr qint64 mobileId = 21;

} // namespace

QColor getNeonPlatformColor(qint64 rawgId)
{
    // No id stands in two groups, so the order of these tests does not change the result; an id
    // added to two would take the first colour.
    if (playstationIds.contains(rawgId))
        return QColor::fromRgba(0xFF3887FF);
    if (xboxIds.contains(rawgId))
        return QColor::fromRgba(0xFF30FF83);
    if (nintendoIds.contains(rawgId))
        return QColor::fromRgba(0xFFFF2D88);
    if (rawgId == pcId)
        return QColor::fromRgba(0xFF40FFFF);
    if (rawgId == mobileId)
        return QColor::fromRgba(0xFFFFFF34);
    return QColor(Qt::white);
}

QColor mixTowardsWhite(const QColor &color, double fraction)
{
    // Each channel covers that fraction of its distance to 1: 0.2 with fraction 0.5 gives 0.2 +
    // 0.8 * 0.5 = 0.6. Alpha is passed on unchanged.
    const auto mix = [fraction](double channel) { return channel + (1.0 - channel) * fraction; };
    return QColor::fromRgbF(float(mix(color.redF())), float(mix(color.greenF())), float(mix(color.blueF())),
                            color.alphaF());
}
