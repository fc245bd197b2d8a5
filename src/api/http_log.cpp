/*
 * Defines the logging category that http_log.h declares, once for the program.
 */
#include "api/http_log.h"

Q_LOGGING_CATEGORY(httpLog, "quorvane.http")
