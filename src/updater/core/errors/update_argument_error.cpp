/*
 * Builds the message from both texts before they are moved into the fields, and describes itself
 * by that message without a prefix.
 */
#include "updater/core/errors/update_argument_error.h"

UpdateArgumentError::UpdateArgumentError(QString name, QString problem)
    : UpdateError(QStringLiteral("Invalid argument (%1): %2").arg(name, problem))
    , m_name(std::move(name))
    , m_problem(std::move(problem))
{
}

QString UpdateArgumentError::toString() const
{
    return message();
}
