/*
 * Supplies the buttons of the platform picker: one row per family, and for each family the rows of
 * its platforms. The small helpers fill in what rows of a kind share, such as the size and lack of
 * selection of a family or the white of a platform. getPlatformColor goes the other way, from a
 * platform id to its family's colour, and joins the two levels by the family name. Those names
 * therefore have to stay the same in both places.
 */
#include "models/platforms_util.h"

namespace {

// Material 500 shades.
const QColor blue(0xFF2196F3);
const QColor green(0xFF4CAF50);
const QColor purple(0xFF9C27B0);
const QColor grey(0xFF9E9E9E);
const QColor nintendoRed(0xFFED1C24);
const QColor white(Qt::white);

// The id is a family number, not a platform id: 1 means Nintendo here, but Xbox One among the
// platform rows. Compare ids only within one level.
PlatformIconModel family(int id, const QString &asset, const QString &name, const QColor &color)
{
    return PlatformIconModel{id, asset, false, 25, 0, name, color};
}

PlatformIconModel child(const QList<int> &ids, int id, const QString &asset, const QString &name, int size,
                        double spacing)
{
    // The selection is worked out from the caller's ids each time, so an empty list gives a row
    // that isn't selected. An id in the list that has no row is simply passed over.
    return PlatformIconModel{id, asset, ids.contains(id), size, spacing, name, white};
}

QString asset(const char *file)
{
    return QStringLiteral("assets/platforms/") + QLatin1String(file);
}

} // namespace

QList<PlatformIconModel> getFatherPlatforms()
{
    // For PC Gaming and Mobile the family number equals the id of their one platform, 4 and 21;
    // the other three numbers don't name a platform of their own family.
    return {family(2, asset("playstation.svg"), QStringLiteral("PlayStation"), blue),
            family(3, asset("xbox.svg"), QStringLiteral("Xbox"), green),
            family(4, asset("pc.svg"), QStringLiteral("PC Gaming"), purple),
            family(1, asset("nintendo_2.svg"), QStringLiteral("Nintendo"), nintendoRed),
            family(21, asset("smartphone.svg"), QStringLiteral("Mobile"), grey)};
}

QList<PlatformIconModel> getPlaystationChildren(const QList<int> &ids)
{
    // The spacing is 20 for each row but the last, which has 0.
    return {child(ids, 187, asset("playstation_5.svg"), QStringLiteral("PS5"), 20, 20),
            child(ids, 18, asset("playstation_4.svg"), QStringLiteral("PS4"), 20, 20),
            child(ids, 16, asset("playstation_3.svg"), QStringLiteral("PS3"), 20, 20),
            child(ids, 15, asset("playstation_2.svg"), QStringLiteral("PS2"), 20, 20),
            child(ids, 19, asset("playstation_vita.svg"), QStringLiteral("PS Vita"), 20, 20),
            child(ids, 17, asset("playstation_portable.svg"), QStringLiteral("PSP"), 20, 0)};
}

QList<PlatformIconModel> getXboxChildren(const QList<int> &ids)
{
    return {child(ids, 186, asset("xbox_series.svg"), QStringLiteral("Series X/S"), 20, 15),
            child(ids, 1, asset("xbox_one.svg"), QStringLiteral("Xbox One"), 20, 15),
            child(ids, 14, asset("xbox_360.svg"), QStringLiteral("Xbox 360"), 20, 15)};
}

QList<PlatformIconModel> getPcChildren(const QList<int> &ids)
{
    return {child(ids, 4, asset("pc.svg"), QStringLiteral("PC"), 20, 0)};
}

QList<PlatformIconModel> getNintendoChildren(const QList<int> &ids)
{
    return {child(ids, 7, asset("nintendo_switch.svg"), QStringLiteral("Switch"), 20, 20),
            child(ids, 10, asset("nintendo_wiiu.svg"), QStringLiteral("Wii U"), 20, 20),
            child(ids, 11, asset("nintendo_wii.svg"), QStringLiteral("Wii"), 20, 20),
            child(ids, 8, asset("nintendo_3ds.svg"), QStringLiteral("3DS"), 20, 20),
            child(ids, 9, asset("nintendo_ds.svg"), QStringLiteral("DS"), 20, 0)};
}

QList<PlatformIconModel> getMobileChildren(const QList<int> &ids)
{
    return {child(ids, 21, asset("smartphone.svg"), QStringLiteral("Mobile"), 21, 0)};
}

QColor getPlatformColor(int id)
{
    // No ids are passed because only the platform ids of the rows matter here, not their
    // selection. Each name must match one in getFatherPlatforms letter for letter.
    const QList<QPair<QString, QList<PlatformIconModel>>> families{
        {QStringLiteral("PlayStation"), getPlaystationChildren({})},
        {QStringLiteral("Nintendo"), getNintendoChildren({})},
        {QStringLiteral("Xbox"), getXboxChildren({})},
        {QStringLiteral("PC Gaming"), getPcChildren({})},
        {QStringLiteral("Mobile"), getMobileChildren({})},
    };
    for (const auto &[name, rows] : families) {
        for (const PlatformIconModel &row : rows) {
            // For 187 the PlayStation row matches, and the family of that name gives blue. For 1
            // the Xbox One row matches and gives green, not Nintendo's red, as family numbers are
            // never compared with the id.
            if (row.platformId == id) {
                for (const PlatformIconModel &father : getFatherPlatforms()) {
                    if (father.name == name) {
                        return father.color;
                    }
                }
            }
        }
    }
    // Also reached when a row matches but no family bears its name. PlayStation has the same blue,
    // so the result alone can't tell an unknown id from a PlayStation one.
    return blue;
}
