#pragma once

#include <QLoggingCategory>

// The console category of the translation tables' lines: "quorvane.i18n".
Q_DECLARE_LOGGING_CATEGORY(i18nLog)
