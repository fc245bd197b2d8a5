#pragma once

#include <QLoggingCategory>

// The console category of the REST services' and HTTP frame's lines: "quorvane.http".
Q_DECLARE_LOGGING_CATEGORY(httpLog)
