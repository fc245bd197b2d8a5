/*
 * Holds the one definition of the category that the header declares.
 */
#include "ui/components/view_log.h"

Q_LOGGING_CATEGORY(uiLog, "quorvane.ui")
