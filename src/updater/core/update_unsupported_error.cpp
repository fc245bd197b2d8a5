/*
 * Puts a fixed prefix before the error's message when it is turned into text.
 */
#include "updater/core/update_unsupported_error.h"

QString UpdateUnsupportedError::toString() const {
    return QStringLiteral("Unsupported operation: ") + message();
}
