/*
 * Adds up the requested bytes per file system and compares each sum with the space that was free
 * there. The first pass groups the needs by device number, the second looks for a shortfall.
 */
#include "updater/io/free_space.h"

#include "updater/core/errors/update_disk_space_error.h"

#include <QFile>
#include <algorithm>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

struct FileSystemNeed {
    dev_t device = 0;
    QString directory;
    qint64 bytes = 0;
    qint64 available = 0;
};

} // namespace

void FreeSpace::require(const std::vector<Need> &needs)
{
    std::vector<FileSystemNeed> fileSystems;
    for (const Need &need : needs) {
        const QByteArray path = QFile::encodeName(need.directory);
        struct stat status {};
        struct statvfs space {};
        if (need.bytes <= 0 || ::stat(path.constData(), &status) != 0 ||
            ::statvfs(path.constData(), &space) != 0)
            continue;
        auto same =
            std::find_if(fileSystems.begin(), fileSystems.end(),
                         [&status](const FileSystemNeed &known) { return known.device == status.st_dev; });
        // The free space is measured once, when a device is first seen; later needs on it only
        // raise the sum.
        if (same == fileSystems.end())
            same = fileSystems.insert(fileSystems.end(), {status.st_dev, need.directory, 0,
                                                          qint64(space.f_bavail) * qint64(space.f_frsize)});
        same->bytes += need.bytes;
    }
    // Compared only after all needs are summed: with 400 bytes free, needs of 300 and 200 each fit
    // alone, but their sum of 500 fails.
    for (const FileSystemNeed &fileSystem : fileSystems) {
        if (fileSystem.available < fileSystem.bytes)
            throw UpdateDiskSpaceError(fileSystem.directory, fileSystem.bytes, fileSystem.available);
    }
}
