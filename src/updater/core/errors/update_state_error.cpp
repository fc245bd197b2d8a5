/*
 * Marks the described form of a state failure with its own prefix.
 */
#include "updater/core/errors/update_state_error.h"

QString UpdateStateError::toString() const
{
    return QStringLiteral("Bad state: ") + message();
}
