#pragma once

#include <QLoggingCategory>

// The console category of the screens' controllers' lines: "quorvane.ui".
// Not named ui_log.h: AUTOUIC takes ui_*.h for generated forms.
Q_DECLARE_LOGGING_CATEGORY(uiLog)
