#pragma once

#include "updater/core/errors/update_error.h"

// A document, archive, marker or stage that breaks a rule.
class UpdateFormatError : public UpdateError {
public:
    using UpdateError::UpdateError;
    QString toString() const override;
};

// Stops a reader at the first rule its input breaks.
[[noreturn]] inline void failFormat(const QString &message)
{
    throw UpdateFormatError(message);
}
