/*
 * Defines the cache's logging category with a build-dependent lowest level.
 */
#include "cache/cache_log.h"

#ifdef QT_NO_DEBUG
Q_LOGGING_CATEGORY(cacheLog, "quorvane.cache", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(cacheLog, "quorvane.cache", QtDebugMsg)
#endif
