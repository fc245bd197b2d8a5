/*
 * Defines the logging category that the virtual LAN's code writes to.
 */
#include "lan/lan_log.h"

Q_LOGGING_CATEGORY(lanLog, "quorvane.lan")
