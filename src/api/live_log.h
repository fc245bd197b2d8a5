#pragma once

#include <QLoggingCategory>

// The console category of the live channel's and desktop notifications' lines:
// "quorvane.live". It sits beside the live channel's logger, which the REST
// services share.
Q_DECLARE_LOGGING_CATEGORY(liveLog)
