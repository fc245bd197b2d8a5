#pragma once

#include <QLoggingCategory>

// The console category of the state holders' lines: "quorvane.state".
Q_DECLARE_LOGGING_CATEGORY(stateLog)
