#pragma once

#include "updater/io/zip_entry_record.h"

#include <QFile>
#include <vector>

// The structural check of an update archive before anything is decoded: the
// end record, ZIP64 records, every central header, local header and data
// descriptor must agree, stay inside the file and within the limits. Every
// doubt is a format error; nothing is repaired or skipped. Only reads.
//
// Beyond the ZIP format itself the updater refuses entries it will never
// install: encrypted entries, compression other than stored and deflate,
// Unix modes other than regular files and directories, names with control
// characters, and two entries on one normalised path (also a file that
// another entry's path uses as a directory).
class ZipPreflight {
public:
    static constexpr qint64 maxEntries = 100000;

    // Returns the entries in central-directory order.
    static std::vector<ZipEntryRecord> run(const QString &path, qint64 maxEntryBytes, qint64 maxTotalBytes,
                                           bool rejectSymlinks);

private:
    struct DirectoryLocation {
        qint64 entryCount = 0;
        qint64 directorySize = 0;
        qint64 directoryOffset = 0;
        qint64 directoryLimit = 0;
    };

    explicit ZipPreflight(QFile &file)
        : m_file(file)
    {
    }

    QByteArray readAt(qint64 position, qint64 length);
    DirectoryLocation readDirectoryLocation();
    DirectoryLocation readZip64Location(qint64 eocdOffset);
    std::vector<ZipEntryRecord> readCentralDirectory(const DirectoryLocation &location, qint64 maxEntryBytes,
                                                     qint64 maxTotalBytes, bool rejectSymlinks);
    void validateLocalRecord(ZipEntryRecord &record, qint64 boundary);
    void validateDataDescriptor(const ZipEntryRecord &record, qint64 dataEnd, qint64 boundary);
    static void validateEntryKind(const ZipEntryRecord &record);
    static void refuseDuplicatePaths(const std::vector<ZipEntryRecord> &records);

    QFile &m_file;
};

// Free-function form of ZipPreflight::run.
std::vector<ZipEntryRecord> preflightZipArchive(const QString &path, qint64 maxEntryBytes,
                                                qint64 maxTotalBytes, bool rejectSymlinks);
