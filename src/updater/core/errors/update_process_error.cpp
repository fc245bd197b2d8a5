/*
 * Keeps a failed program's command and exit code beside its message and joins them for the
 * described form.
 */
#include "updater/core/errors/update_process_error.h"

UpdateProcessError::UpdateProcessError(QString program, QStringList arguments, int exitCode, QString message)
    : UpdateError(std::move(message))
    , m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_exitCode(exitCode)
{
}

QString UpdateProcessError::toString() const
{
    // Arguments are joined by spaces without quotes, so the command is for reading, not for
    // running again.
    return QStringLiteral("ProcessException: %1, command: %2 %3, exit code: %4")
        .arg(message(), m_program, m_arguments.join(QLatin1Char(' ')))
        .arg(m_exitCode);
}
