/*
 * Marks the described form of a format failure with its own prefix.
 */
#include "updater/core/errors/update_format_error.h"

QString UpdateFormatError::toString() const
{
    return QStringLiteral("FormatException: ") + message();
}
