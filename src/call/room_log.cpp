/*
 * Defines the logging category that roomLog() returns to its callers.
 */
#include "call/room_log.h"

Q_LOGGING_CATEGORY(roomLog, "quorvane.room")
