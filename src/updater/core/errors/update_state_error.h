#pragma once

#include "updater/core/errors/update_error.h"

// A missing thing, a failed verification, or a result used out of order, by another owner or twice.
class UpdateStateError : public UpdateError {
public:
    using UpdateError::UpdateError;
    QString toString() const override;
};
