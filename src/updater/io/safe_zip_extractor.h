#pragma once

#include "updater/io/zip_entry_record.h"

#include <QCoro/QCoroTask>
#include <vector>

// Turns a verified update archive into a tree inside the stage without
// trusting it: the preflight runs first, the entries are checked again
// against the stage root and the reserved control-plane names, every entry
// is decoded through a byte limit into a private ".desktop_updater_extract_"
// directory beside the destination, and only a complete tree is merged in;
// the merge never puts an entry in place of a staged item of another kind.
// Symbolic links are never extracted. Modes are applied to the open files
// and directories (group and other write bits removed), never by a program.
class SafeZipExtractor {
public:
    static constexpr qint64 maxEntries = 100000;
    static constexpr qint64 maxTotalUncompressedBytes = Q_INT64_C(8589934592);
    static constexpr qint64 maxEntryUncompressedBytes = Q_INT64_C(4294967296);

    // Runs on the thread pool; completes when every entry is in place.
    QCoro::Task<> extract(QString zipPath, QString destination, QString platform) const;
    // The same, blocking the calling thread.
    void extractNow(const QString &zipPath, const QString &destination, const QString &platform) const;

    std::vector<ZipEntryRecord> preflight(const QString &zipPath, bool rejectSymlinks = false) const;

    // Whether a normalised entry path lies at or below a name the stage keeps
    // for itself. Its first segment is compared without case and without
    // trailing dots and blanks, as case-insensitive and Windows-style file
    // systems would see it.
    static bool isReservedControlPlaneName(const QString &path);

private:
    static void validateDecodedArchive(const std::vector<ZipEntryRecord> &records,
                                       const QString &stagingRoot);
    static void extractInto(const QString &zipPath, const std::vector<ZipEntryRecord> &records,
                            const QString &extractionRoot);
    static void mergeDirectory(const QString &from, const QString &to);
};
