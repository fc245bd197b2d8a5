/*
 * Puts the path, and where there is one the system's reason, into the message of a file-system
 * failure, and keeps path and error number apart for callers that decide by them.
 */
#include "updater/core/errors/update_file_system_error.h"

#include <cerrno>
#include <cstring>

UpdateFileSystemError::UpdateFileSystemError(const QString &text, QString path, int errorNumber)
    : UpdateError(QStringLiteral("%1, path = '%2'").arg(text, path))
    , m_path(std::move(path))
    , m_errorNumber(errorNumber)
{
}

QString UpdateFileSystemError::toString() const
{
    return QStringLiteral("FileSystemException: ") + message();
}

UpdateFileSystemError UpdateFileSystemError::fromErrno(const QString &what, QString path)
{
    // errno must still be that of the failed call, so nothing that may set it can run in between.
    return fromErrorNumber(what, std::move(path), errno);
}

UpdateFileSystemError UpdateFileSystemError::fromErrorNumber(const QString &what, QString path,
                                                             int errorNumber)
{
    // ENOENT for "Cannot open" gives "Cannot open (OS Error: No such file or directory)", then the
    // path.
    return UpdateFileSystemError(what + QStringLiteral(" (OS Error: ") +
                                     QString::fromLocal8Bit(std::strerror(errorNumber)) + QLatin1Char(')'),
                                 std::move(path), errorNumber);
}
