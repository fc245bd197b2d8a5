#pragma once

#include "models/enumerations.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// The seventeen supported platforms, each tied to its games-database id.
namespace PlatformCatalogue {

// The games-database platform id of a platform.
int rawgId(PlatformId platform);
// The platform with a games-database id, or none for an id outside the catalogue.
std::optional<PlatformId> fromRawgId(qint64 rawgId);
const QList<PlatformId> &allPlatforms();

} // namespace PlatformCatalogue

struct PlatformInfo {
    QString iconAsset;
    QString displayName;
    bool operator==(const PlatformInfo &) const = default;
};

// The icon and display name of a games-database platform id. An id outside the
// catalogue gets the generic controller icon and the name "Unknown platform".
PlatformInfo getPlatformInfo(qint64 rawgId);

// One button of the platform pickers.
struct PlatformIconModel {
    // Games-database platform id, or a family number for the family buttons.
    int platformId = 0;
    QString asset;
    bool selected = false;
    int size = 20;
    double spacing = 0;
    std::optional<QString> name;
    QColor color;

    // A copy with `selected` set and every other field kept.
    PlatformIconModel copyWith(bool selectedValue = true) const;
    bool operator==(const PlatformIconModel &) const = default;
};
