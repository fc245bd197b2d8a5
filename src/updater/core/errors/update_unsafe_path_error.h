#pragma once

#include "updater/core/errors/update_format_error.h"

// An archive entry whose path leads outside the archive's folder (an
// absolute path, a climb with "..", a drive letter): the archive may match
// its digest, but it is never unpacked.
class UpdateUnsafePathError : public UpdateFormatError {
public:
    using UpdateFormatError::UpdateFormatError;
};
