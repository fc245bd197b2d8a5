/*
 * Defines the logging category that live_log.h declares, once for the program.
 */
#include "api/live_log.h"

Q_LOGGING_CATEGORY(liveLog, "quorvane.live")
