#pragma once

#include <QLoggingCategory>

// The console category of the virtual LAN's lines: "quorvane.lan".
Q_DECLARE_LOGGING_CATEGORY(lanLog)
