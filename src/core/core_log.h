#pragma once

#include <QLoggingCategory>

// The console category of the core layer's lines: "quorvane.core".
Q_DECLARE_LOGGING_CATEGORY(coreLog)
