#pragma once

#include <QVariant>

#include <exception>

// The error toast of a failed service call in the window's toast overlay: red,
// filled, the translated code of the failure (apiErrorCode), closing after 4
// seconds. Returns at once.
void handleApiErrorToast(const std::exception_ptr &error);
void handleApiErrorToast(const QVariant &error);
