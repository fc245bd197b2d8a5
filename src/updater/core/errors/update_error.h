#pragma once

#include "core/failures.h"

// The base of the updater's own failures. Their text, wherever the updater
// shows or stores one (problem reports, markers), is the bare message.
class UpdateError : public Exception {
public:
    using Exception::Exception;
};

// The text of any failure as the updater reports it: the message of the
// updater's own failures, the described form of every other.
QString updateFailureText(const std::exception_ptr &failure);
