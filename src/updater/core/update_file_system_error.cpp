#include "updater/core/update_file_system_error.h"

UpdateFileSystemError::UpdateFileSystemError(const QString &text, QString path)
    : UpdateError(QStringLiteral("%1, path = '%2'").arg(text, path))
    , m_path(std::move(path)) {}

QString UpdateFileSystemError::toString() const {
    return QStringLiteral("FileSystemException: ") + message();
}
