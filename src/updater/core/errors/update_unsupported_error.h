#pragma once

#include "updater/core/errors/update_error.h"

// A scheme, kind, platform or version that this client does not serve.
class UpdateUnsupportedError : public UpdateError {
public:
    using UpdateError::UpdateError;
    QString toString() const override;
};
