/*
 * Marks the described form of an unsupported operation with its own prefix.
 */
#include "updater/core/errors/update_unsupported_error.h"

QString UpdateUnsupportedError::toString() const
{
    return QStringLiteral("Unsupported operation: ") + message();
}
