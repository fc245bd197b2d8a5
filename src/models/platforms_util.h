#pragma once

#include "models/platform_catalogue.h"

#include <QColor>
#include <QList>

// The five platform families of the platform picker and their platform rows. Every
// call builds new rows, so changing a returned row never reaches a later call.

// PlayStation (2), Xbox (3), PC Gaming (4), Nintendo (1) and Mobile (21), in this
// order, each in its family colour, not selected, icon size 25.
QList<PlatformIconModel> getFatherPlatforms();

// A family's platform rows in white, each selected exactly when `ids` holds its
// games-database id.
QList<PlatformIconModel> getPlaystationChildren(const QList<int> &ids);
QList<PlatformIconModel> getXboxChildren(const QList<int> &ids);
QList<PlatformIconModel> getPcChildren(const QList<int> &ids);
QList<PlatformIconModel> getNintendoChildren(const QList<int> &ids);
QList<PlatformIconModel> getMobileChildren(const QList<int> &ids);

// The colour of the family that holds the games-database platform id; blue for an
// id no family holds (the older Xbox, 80, included).
QColor getPlatformColor(int id);
