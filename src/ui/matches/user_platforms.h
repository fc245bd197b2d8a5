#pragma once

#include "models/platform_catalogue.h"

#include <QList>

// The neon buttons of the signed-in user's platforms: the entries of the fixed
// sixteen-platform table whose id is in `ids`, in table order, each marked
// selected. An id without an entry (80, the oldest Xbox, among them) gets none.
QList<PlatformIconModel> getUserPlatforms(const QList<int> &ids);
