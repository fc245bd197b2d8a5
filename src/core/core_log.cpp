/*
 * Defines the category object behind coreLog(), which DebugOutput and Logger use by default.
 */
#include "core/core_log.h"

Q_LOGGING_CATEGORY(coreLog, "quorvane.core")
