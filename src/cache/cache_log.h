#pragma once

#include "core/logger.h"

#include <QLoggingCategory>

#include <utility>

// The cache layer's console category, "quorvane.cache": its debug lines are
// on in debug builds and off otherwise; QT_LOGGING_RULES changes it.
Q_DECLARE_LOGGING_CATEGORY(cacheLog)

// Writes the debug line that `text()` makes through `logger`, and makes it at
// all only while the cache's debug level is enabled: reads on hot paths pay
// nothing for their lines otherwise.
template <typename Text> void debugIfEnabled(Logger &logger, Text &&text)
{
    if (cacheLog().isDebugEnabled())
        logger.debug(std::forward<Text>(text)());
}
