#include "state/state_log.h"

Q_LOGGING_CATEGORY(stateLog, "quorvane.state")
