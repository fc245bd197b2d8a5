/*
 * Defines the logging category that the shell's code writes to.
 */
#include "shell/shell_log.h"

Q_LOGGING_CATEGORY(shellLog, "quorvane.shell")
