#pragma once

#include "core/logger.h"

#include <QLoggingCategory>

#include <utility>

// The level of the cache's own debug lines: "quorvane.cache", at debug in
// debug builds and from info on otherwise; QT_LOGGING_RULES changes it.
Q_DECLARE_LOGGING_CATEGORY(cacheLog)

// Writes the debug line that `text()` makes through `logger`, and makes it at
// all only while the cache's debug level is enabled: reads on hot paths pay
// nothing for their lines otherwise.
template <typename Text> void debugIfEnabled(Logger &logger, Text &&text)
{
    if (cacheLog().isDebugEnabled())
        logger.debug(std::forward<Text>(text)());
}
