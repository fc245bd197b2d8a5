// The structural check of a downloaded update archive, with the limits and
// the symbolic-link rule of the extractor. An archive that passes has
// entries whose headers and data lie inside the file without overlapping,
// within the size limits, with safe, distinct paths, no file on another
// entry's directory path, and only stored or deflated content; a refused
// archive is refused with the updater's format error.

#include "fuzz_check.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/io/safe_zip_extractor.h"
#include "updater/io/zip_preflight.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace {

QString archivePath()
{
    return QDir::tempPath() +
           QStringLiteral("/quorvane-zip-preflight-fuzz-%1.zip").arg(QCoreApplication::applicationPid());
}

// Registered once, after nothing static remains for it to outlive.
void removeArchiveAtExit()
{
    static const bool registered = [] {
        std::atexit([] { QFile::remove(archivePath()); });
        return true;
    }();
    Q_UNUSED(registered);
}

void checkRecords(const std::vector<ZipEntryRecord> &records, qint64 fileSize)
{
    FuzzCheck::require(qint64(records.size()) <= ZipPreflight::maxEntries,
                       "the entry count is within its limit");
    qint64 total = 0;
    QSet<QString> paths;
    QSet<QString> files;
    for (const ZipEntryRecord &record : records) {
        FuzzCheck::require(record.uncompressedSize >= 0 &&
                               record.uncompressedSize <= SafeZipExtractor::maxEntryUncompressedBytes,
                           "an entry is within its size limit", record.name);
        total += record.uncompressedSize;
        FuzzCheck::require(record.compressionMethod == 0 || record.compressionMethod == 8,
                           "an entry is stored or deflated", record.name);
        FuzzCheck::require(!(record.flags & 1), "no entry is encrypted", record.name);
        FuzzCheck::require(record.dataOffset >= record.localHeaderOffset + 30 && record.compressedSize >= 0 &&
                               record.dataOffset + record.compressedSize <= fileSize,
                           "an entry's data lies inside the file", record.name);
        FuzzCheck::require(std::none_of(record.name.begin(), record.name.end(),
                                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }),
                           "no name has a control character", record.name);
        FuzzCheck::require(!record.path.startsWith(QLatin1Char('/')) &&
                               !record.path.split(QLatin1Char('/')).contains(QStringLiteral("..")),
                           "a path stays inside the stage", record.path);
        FuzzCheck::require(record.directory || (record.unixMode() & 0170000) != 0120000, "no entry is a link",
                           record.name);
        if (record.path.isEmpty())
            continue;
        FuzzCheck::require(!paths.contains(record.path), "paths are distinct", record.path);
        paths.insert(record.path);
        if (!record.directory)
            files.insert(record.path);
    }
    FuzzCheck::require(total <= SafeZipExtractor::maxTotalUncompressedBytes,
                       "the entries are within the total limit");
    // In sorted order the paths below a file's path follow the file's path and a slash.
    std::vector<QString> sorted(paths.begin(), paths.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QString &file : files) {
        const QString below = file + QLatin1Char('/');
        const auto next = std::lower_bound(sorted.begin(), sorted.end(), below);
        FuzzCheck::require(next == sorted.end() || !next->startsWith(below),
                           "no file sits on a directory path", file);
    }
    std::vector<const ZipEntryRecord *> byOffset;
    for (const ZipEntryRecord &record : records)
        byOffset.push_back(&record);
    std::sort(byOffset.begin(), byOffset.end(), [](const ZipEntryRecord *a, const ZipEntryRecord *b) {
        return a->localHeaderOffset < b->localHeaderOffset;
    });
    for (size_t i = 1; i < byOffset.size(); ++i)
        FuzzCheck::require(byOffset[i - 1]->dataOffset + byOffset[i - 1]->compressedSize <=
                               byOffset[i]->localHeaderOffset,
                           "entries do not overlap", byOffset[i]->name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    removeArchiveAtExit();
    {
        QFile file(archivePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(FuzzCheck::bytesOf(data, size)) != qint64(size))
            FuzzCheck::fail("the archive cannot be written", archivePath());
    }
    std::vector<ZipEntryRecord> records;
    try {
        records = preflightZipArchive(archivePath(), SafeZipExtractor::maxEntryUncompressedBytes,
                                      SafeZipExtractor::maxTotalUncompressedBytes, true);
    } catch (const UpdateFormatError &) {
        return 0;
    }
    checkRecords(records, qint64(size));
    return 0;
}
