#pragma once

#include <QLoggingCategory>

// The console category of the shell's lines (start-up, router, error reporting, tray): "quorvane.shell".
Q_DECLARE_LOGGING_CATEGORY(shellLog)
