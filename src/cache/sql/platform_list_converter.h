#pragma once

#include "models/enumerations.h"

#include <QList>
#include <QString>

// Stores a list of platforms as a compact JSON array of their games-database
// platform ids. Reading fails (TypeError, StateError) on text that is not a
// JSON array and on an id outside the catalogue.
class PlatformListConverter {
public:
    static QString toSql(const QList<PlatformId> &platforms);
    static QList<PlatformId> fromSql(const QString &text);
};
