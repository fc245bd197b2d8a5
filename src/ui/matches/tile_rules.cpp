/*
 * Stateless arithmetic and lookups that QML calls for tiles, carousels and match lists. The
 * carousel functions share one unit: carouselItemExtent() gives the width of an item,
 * carouselHeight() is derived from it, and the scroll functions take offsets and an item extent in
 * the same pixels. Results are clamped where a narrow window or a short list would otherwise give
 * a negative size or offset.
 */
#include "ui/matches/tile_rules.h"

#include "i18n/translation_provider.h"
#include "models/platform_catalogue.h"
#include "ui/components/tinted_icon_provider.h"
#include "ui/matches/neon_platform_color.h"
#include "ui/matches/user_platforms.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double cappedWindowWidth = 500;
constexpr double fullWindowWidth = 600;
constexpr double carouselMinimum = 280;
constexpr double carouselMaximum = 460;
constexpr double cardGaps = 48;
constexpr double pagingShare = 0.9;

} // namespace

TileRules *TileRules::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine takes ownership of the object that a singleton's create() returns, so nothing
    // here deletes it.
    return new TileRules;
}

QString TileRules::tintedIcon(const QString &bundlePath, const QColor &color)
{
    return TintedIconProvider::source(bundlePath, color);
}

QColor TileRules::neonColor(qint64 rawgId)
{
    return getNeonPlatformColor(rawgId);
}

QColor TileRules::neonTint(qint64 rawgId)
{
    return mixTowardsWhite(getNeonPlatformColor(rawgId), 0.6);
}

QVariantMap TileRules::platformInfo(qint64 rawgId)
{
    const PlatformInfo info = getPlatformInfo(rawgId);
    return {{QStringLiteral("asset"), info.iconAsset}, {QStringLiteral("name"), info.displayName}};
}

QVariantList TileRules::userPlatforms(const QVariantList &ids)
{
    QList<int> platformIds;
    for (const QVariant &id : ids)
        platformIds << id.toInt();
    QVariantList buttons;
    for (const PlatformIconModel &model : getUserPlatforms(platformIds)) {
        buttons << QVariantMap{{QStringLiteral("platformId"), model.platformId},
                               {QStringLiteral("asset"), model.asset},
                               {QStringLiteral("size"), model.size}};
    }
    return buttons;
}

double TileRules::neonIconHeight(double windowWidth, int iconSize)
{
    const double width = windowWidth > fullWindowWidth ? cappedWindowWidth : windowWidth;
    // For iconSize 20 a window of 600 gives 20 * 600 / 100 * 0.6 = 72, while one of 1000 counts as
    // 500 and gives 60.
    return iconSize * width / 100 * 0.6;
}

double TileRules::carouselItemExtent(double availableWidth)
{
    return std::floor(std::max(0.0, availableWidth) / 3);
}

double TileRules::carouselHeight(double availableWidth)
{
    // A width of 700 gives items of 233 and a height of 326.2; 600 gives 280 instead of 1.4 * 200,
    // and 1000 gives 460 instead of 466.2.
    return std::clamp(1.4 * carouselItemExtent(availableWidth), carouselMinimum, carouselMaximum);
}

double TileRules::carouselTarget(double offset, double itemExtent, bool forward, double maxOffset)
{
    const double end = std::max(0.0, maxOffset);
    // Without a positive extent there is no item to step to and the division below would fail, so
    // the offset is only brought into range.
    if (itemExtent <= 0)
        return std::clamp(offset, 0.0, end);
    // Offset 240 with items of 100 is nearest to item 2, so forward goes to 300 and back to 100.
    const double nearest = std::round(offset / itemExtent);
    return std::clamp((forward ? nearest + 1 : nearest - 1) * itemExtent, 0.0, end);
}

double TileRules::carouselRest(double offset, double itemExtent, double maxOffset)
{
    const double nearest = itemExtent > 0 ? std::round(offset / itemExtent) * itemExtent : offset;
    return std::clamp(nearest, 0.0, std::max(0.0, maxOffset));
}

bool TileRules::carouselNearEnd(double offset, double itemExtent, double maxOffset)
{
    // With a maxOffset of 0 this is true at offset 0, unlike reachedPagingZone(), which needs a
    // scrollable extent.
    return offset >= maxOffset - itemExtent;
}

double TileRules::matchCardWidth(double availableWidth)
{
    // A width of 1048 leaves 1000 for four cards of 250; below 48 the result is 0.
    return std::max(0.0, (availableWidth - cardGaps) / 4);
}

bool TileRules::wideEmptyPanel(double windowWidth)
{
    return windowWidth > 800;
}

bool TileRules::reachedPagingZone(double offset, double maxOffset)
{
    return maxOffset > 0 && offset >= pagingShare * maxOffset;
}

QString TileRules::matchCountText(qint64 count)
{
    const TranslationProvider &texts = TranslationProvider::instance();
    if (count <= 0)
        return texts.text(QStringLiteral("HOME.NO_MATCHES_FOR"));
    if (count == 1)
        return QStringLiteral("1 ") + texts.text(QStringLiteral("HOME.MATCH"));
    return QString::number(count) + u' ' + texts.text(QStringLiteral("HOME.MATCHES"));
}
