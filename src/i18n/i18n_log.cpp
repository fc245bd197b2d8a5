/*
 * Defines the logging category once for all users of the header.
 */
#include "i18n/i18n_log.h"

Q_LOGGING_CATEGORY(i18nLog, "quorvane.i18n")
