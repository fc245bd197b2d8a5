#pragma once

#include <QLoggingCategory>

// The console category of the self-updater's lines, its dialogs' included: "quorvane.updater".
Q_DECLARE_LOGGING_CATEGORY(updaterLog)
