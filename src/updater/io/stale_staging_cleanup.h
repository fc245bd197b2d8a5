#pragma once

#include "core/moment.h"

#include <QString>

// Removes the updater's own stages older than seven days from `parent`,
// and only those it can prove are its own and untouched (bound name, valid
// marker, unchanged inventory). Everything else is left in place; a format
// or file-system problem with one child skips that child. Blocks.
class StaleStagingCleanup {
public:
    static constexpr qint64 ageLimitSeconds = 604800;

    static void run(const QString &parent, const Moment &now = Moment::now());
};
