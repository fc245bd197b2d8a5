#include "updater/core/errors/update_file_system_error.h"

#include <cerrno>
#include <cstring>

UpdateFileSystemError::UpdateFileSystemError(const QString &text, QString path)
    : UpdateError(QStringLiteral("%1, path = '%2'").arg(text, path))
    , m_path(std::move(path))
{
}

QString UpdateFileSystemError::toString() const
{
    return QStringLiteral("FileSystemException: ") + message();
}

UpdateFileSystemError UpdateFileSystemError::fromErrno(const QString &what, QString path)
{
    return UpdateFileSystemError(what + QStringLiteral(" (OS Error: ") +
                                     QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')'),
                                 std::move(path));
}
