#pragma once

#include "updater/core/errors/update_error.h"

// The host has no implementation registered for a native channel method.
class NativeHandlerMissingError : public UpdateError {
public:
    NativeHandlerMissingError(const QString &method, const QString &channel);
    QString toString() const override;
};
