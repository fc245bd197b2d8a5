/*
 * Picks entries from a fixed table by platform id. getUserPlatforms() walks the table and not the
 * ids, so the order of the ids has no effect and a repeated id still gives one button. The table
 * itself is never changed; callers get a list of their own.
 */
#include "ui/matches/user_platforms.h"

namespace {

PlatformIconModel entry(int platformId, const char *asset)
{
    PlatformIconModel model;
    model.platformId = platformId;
    model.asset = QString::fromLatin1(asset);
    model.size = 20;
    model.color = QColor(Qt::white);
    return model;
}

const QList<PlatformIconModel> &userPlatformTable()
{
    // Built on the first call and kept for the life of the process. Each id may stand here only
    // once, or its button would appear twice.
    static const QList<PlatformIconModel> table{
        entry(17, "assets/platforms/playstation_portable.svg"),
        entry(15, "assets/platforms/playstation_2.svg"),
        entry(16, "assets/platforms/playstation_3.svg"),
        entry(18, "assets/platforms/playstation_4.svg"),
        entry(187, "assets/platforms/playstation_5.svg"),
        entry(19, "assets/platforms/playstation_vita.svg"),
        entry(9, "assets/platforms/nintendo_ds.svg"),
        entry(8, "assets/platforms/nintendo_3ds.svg"),
        entry(11, "assets/platforms/nintendo_wii.svg"),
        entry(10, "assets/platforms/nintendo_wiiu.svg"),
        entry(7, "assets/platforms/nintendo_switch.svg"),
        entry(14, "assets/platforms/xbox_360.svg"),
        entry(1, "assets/platforms/xbox_one.svg"),
        entry(186, "assets/platforms/xbox_series.svg"),
        entry(4, "assets/platforms/pc_2.svg"),
        entry(21, "assets/platforms/mobile.svg"),
    };
    return table;
}

} // namespace

QList<PlatformIconModel> getUserPlatforms(const QList<int> &ids)
{
    QList<PlatformIconModel> buttons;
    for (const PlatformIconModel &model : userPlatformTable()) {
        // The ids 4, 17, 17 and 80 give two buttons, 17 before 4.
        if (ids.contains(model.platformId))
            buttons << model.copyWith();
    }
    return buttons;
}
