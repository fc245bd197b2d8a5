#pragma once

#include <QString>
#include <QVariant>

#include <exception>

// The service's error code carried by a failure, for the error texts of the
// alerts and toasts. A service error map gives the code under "message" (a text,
// or a list led by one); a text is the code itself; a failed HTTP call gives the
// code of its reply's body when that body is such a map; everything else, and a
// failure without a reply, gives "NETWORK_ERROR".
QString apiErrorCode(const QVariant &error);
QString apiErrorCode(const std::exception_ptr &error);
