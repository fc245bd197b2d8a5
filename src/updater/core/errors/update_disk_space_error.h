#pragma once

#include "updater/core/errors/update_file_system_error.h"

// The file system that is to hold the download and its unpacked copy has
// too little free space: nothing was written.
class UpdateDiskSpaceError : public UpdateFileSystemError {
public:
    UpdateDiskSpaceError(QString path, qint64 neededBytes, qint64 freeBytes);
    qint64 neededBytes() const { return m_neededBytes; }
    qint64 freeBytes() const { return m_freeBytes; }

private:
    qint64 m_neededBytes;
    qint64 m_freeBytes;
};
