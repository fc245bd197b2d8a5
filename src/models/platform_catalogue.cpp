#include "models/platform_catalogue.h"

#include <array>

namespace {

struct PlatformEntry {
    PlatformId platform;
    int rawgId;
    const char *iconAsset;
    const char *displayName;
};

// Rows must stand in the order of EnumInfo::position, because rawgId uses that position as the
// index; a row out of place would give a platform the id of another. The ids must also differ,
// since a search stops at the first match.
constexpr std::array<PlatformEntry, 17> catalogue{{
    {PlatformId::pc, 4, "assets/platforms/pc.svg", "PC"},
    {PlatformId::mobile, 21, "assets/platforms/smartphone.svg", "Mobile"},
    {PlatformId::playstation2, 15, "assets/platforms/playstation_2.svg", "PlayStation 2"},
    {PlatformId::playstation3, 16, "assets/platforms/playstation_3.svg", "PlayStation 3"},
    {PlatformId::playstation4, 18, "assets/platforms/playstation_4.svg", "PlayStation 4"},
    {PlatformId::playstation5, 187, "assets/platforms/playstation_5.svg", "PlayStation 5"},
    {PlatformId::psVita, 19, "assets/platforms/playstation_vita.svg", "PlayStation Vita"},
    {PlatformId::psp, 17, "assets/platforms/playstation_portable.svg", "PlayStation Portable"},
    {PlatformId::ds, 9, "assets/platforms/nintendo_ds.svg", "Nintendo DS"},
    {PlatformId::threeDs, 8, "assets/platforms/nintendo_3ds.svg", "Nintendo 3DS"},
    {PlatformId::wii, 11, "assets/platforms/nintendo_wii.svg", "Nintendo Wii"},
    {PlatformId::wiiU, 10, "assets/platforms/nintendo_wiiu.svg", "Nintendo WiiU"},
    {PlatformId::switch1, 7, "assets/platforms/nintendo_switch.svg", "Nintendo Switch"},
    {PlatformId::xboxOld, 80, "assets/platforms/xbox.svg", "Xbox Classic"},
    {PlatformId::xbox360, 14, "assets/platforms/xbox_360.svg", "Xbox 360"},
    {PlatformId::xboxOne, 1, "assets/platforms/xbox_one.svg", "Xbox One"},
    {PlatformId::xboxSeries, 186, "assets/platforms/xbox_series.svg", "Xbox Series"},
}};

// Returns a pointer into the constant table, valid for the whole run, or null when no row has the
// id.
const PlatformEntry *entryForRawgId(qint64 rawgId)
{
    for (const auto &entry : catalogue) {
        // The row's id is widened to 64 bits for the comparison, so a large id isn't cut down to a
        // known one: 4294967300, which is 2^32 + 4, doesn't match the 4 of pc.
        if (entry.rawgId == rawgId)
            return &entry;
    }
    return nullptr;
}

} // namespace

namespace PlatformCatalogue {

int rawgId(PlatformId platform)
{
    // at() checks the index and throws std::out_of_range for a position past the last row.
    return catalogue.at(EnumInfo::position(platform)).rawgId;
}

std::optional<PlatformId> fromRawgId(qint64 rawgId)
{
    if (const auto *entry = entryForRawgId(rawgId))
        return entry->platform;
    return std::nullopt;
}

const QList<PlatformId> &allPlatforms()
{
    // Built on the first call and shared by later ones, which is why a reference can be returned.
    // The order is that of the table.
    static const QList<PlatformId> platforms = [] {
        QList<PlatformId> list;
        for (const auto &entry : catalogue)
            list.append(entry.platform);
        return list;
    }();
    return platforms;
}

} // namespace PlatformCatalogue

PlatformInfo getPlatformInfo(qint64 rawgId)
{
    if (const auto *entry = entryForRawgId(rawgId))
        return {QString::fromLatin1(entry->iconAsset), QString::fromLatin1(entry->displayName)};
    return {QStringLiteral("assets/platforms/unknown.svg"), QStringLiteral("Unknown platform")};
}

PlatformIconModel PlatformIconModel::copyWith(bool selectedValue) const
{
    // Works on a copy, so the model it is called on keeps its own selection.
    PlatformIconModel copy = *this;
    copy.selected = selectedValue;
    return copy;
}
