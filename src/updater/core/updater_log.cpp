/*
 * Defines the logging category that the header declares for its users.
 */
#include "updater/core/updater_log.h"

Q_LOGGING_CATEGORY(updaterLog, "quorvane.updater")
