#pragma once

#include <QLoggingCategory>

// The console category of the voice and video room's lines: "quorvane.room".
Q_DECLARE_LOGGING_CATEGORY(roomLog)
