/*
 * Words a lack of space as a file-system failure, for example "500 bytes needed, 200 free" with
 * the path after it; the error number stays 0.
 */
#include "updater/core/errors/update_disk_space_error.h"

UpdateDiskSpaceError::UpdateDiskSpaceError(QString path, qint64 neededBytes, qint64 freeBytes)
    : UpdateFileSystemError(QStringLiteral("Not enough free space for the update: %1 bytes needed, %2 free")
                                .arg(neededBytes)
                                .arg(freeBytes),
                            std::move(path))
    , m_neededBytes(neededBytes)
    , m_freeBytes(freeBytes)
{
}
