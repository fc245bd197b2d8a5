#pragma once

#include <QColor>

// The accent colour of a games-database platform id: PlayStation blue, Xbox
// green, Nintendo pink, PC cyan, mobile yellow; white for every other id.
QColor getNeonPlatformColor(qint64 rawgId);

// The colour moved `fraction` (0 to 1) of the way towards white.
QColor mixTowardsWhite(const QColor &color, double fraction);
