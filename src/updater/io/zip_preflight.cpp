/*
 * Reads a ZIP archive's metadata and refuses it unless central directory, local headers and data
 * descriptors agree. The run goes from the end record, through the ZIP64 records where a field is
 * saturated, to the central directory, whose entries become records. Those are then visited in
 * file order, each bounded by the start of the next, which also fills in where their data begins.
 * A last pass compares paths across entries. Entry data is neither decompressed nor checksummed
 * here, and the first broken rule ends the run.
 */
#include "updater/io/zip_preflight.h"

#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/install/archive_path.h"

#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <limits>

namespace {

// The signatures are compared after a little-endian read, so 0x06054b50 stands in the file as the
// bytes 50 4b 05 06.
constexpr quint32 eocdSignature = 0x06054b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 zip64RecordSignature = 0x06064b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 localSignature = 0x04034b50;
constexpr quint32 descriptorSignature = 0x08074b50;
// A size or offset field filled with ones says that the real value is stored in a ZIP64 structure;
// the 16-bit form does the same for counts and disk numbers.
constexpr quint32 saturated32 = 0xFFFFFFFF;
constexpr quint16 saturated16 = 0xFFFF;
constexpr quint16 flagEncrypted = 0x0001;
constexpr quint16 flagDataDescriptor = 0x0008;
constexpr quint16 flagUtf8 = 0x0800;

// The bytes go through quint8 first because char may be signed, and 0x80 or more would otherwise
// spread ones into the upper bits. Callers must make sure that at + 1 lies inside the array.
quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return quint32(u16(bytes, at)) | (quint32(u16(bytes, at + 2)) << 16);
}

// A stored value of 2^63 or more comes out negative, which is why callers test for negative
// numbers before using the result.
qint64 s64(const QByteArray &bytes, qsizetype at)
{
    return qint64(quint64(u32(bytes, at)) | (quint64(u32(bytes, at + 4)) << 32));
}

// Tests the sum without forming it, since signed overflow is undefined. Only a positive b can pass
// the maximum, and for such b the subtraction itself can't overflow.
bool addOverflows(qint64 a, qint64 b)
{
    return b > 0 && a > std::numeric_limits<qint64>::max() - b;
}

// Marks which header fields were saturated and so must be found in the ZIP64 extra block.
struct Zip64Needs {
    bool uncompressed = false;
    bool compressed = false;
    bool offset = false;
    bool disk = false;
    bool any() const { return uncompressed || compressed || offset || disk; }
};

// A value that wasn't needed stays 0, so callers choose between this and the header field by the
// same need flag.
struct Zip64Values {
    qint64 uncompressed = 0;
    qint64 compressed = 0;
    qint64 offset = 0;
    qint64 disk = 0;
};

// Walks the extra field's blocks, each a 2-byte id, a 2-byte size and the data, until it meets id
// 1. Without a saturated field the extra bytes are not examined at all.
Zip64Values readZip64Extra(const QByteArray &extra, const Zip64Needs &needs)
{
    Zip64Values values;
    if (!needs.any())
        return values;
    qsizetype at = 0;
    while (at < extra.size()) {
        if (extra.size() - at < 4)
            failFormat(QStringLiteral("ZIP extra field is truncated."));
        const quint16 id = u16(extra, at);
        const quint16 size = u16(extra, at + 2);
        const qsizetype dataStart = at + 4;
        // Checked before the block is used or skipped, so neither the reads below nor the step to
        // the next block can leave the array.
        if (dataStart + size > extra.size())
            failFormat(QStringLiteral("ZIP extra field length is invalid."));
        if (id == 0x0001) {
            qsizetype cursor = dataStart;
            const qsizetype end = dataStart + size;
            // The block holds only the values that were saturated, packed in a fixed order, so a
            // value that isn't needed must not move the cursor. With only the offset needed, the
            // first eight bytes are the offset.
            const auto take = [&](bool needed, int width, qint64 &into, const char *missing) {
                if (!needed)
                    return;
                if (cursor + width > end)
                    failFormat(QString::fromLatin1(missing));
                into = width == 8 ? s64(extra, cursor) : qint64(u32(extra, cursor));
                cursor += width;
            };
            // These four calls must keep this order, because the position of each value depends on
            // those taken before it.
            take(needs.uncompressed, 8, values.uncompressed, "ZIP64 uncompressed size is missing.");
            take(needs.compressed, 8, values.compressed, "ZIP64 compressed size is missing.");
            take(needs.offset, 8, values.offset, "ZIP64 local-header offset is missing.");
            take(needs.disk, 4, values.disk, "ZIP64 disk number is missing.");
            return values;
        }
        at = dataStart + size;
    }
    // Reached when a field was saturated but no block had id 1. The function has no return after
    // this, so it relies on failFormat not coming back.
    failFormat(QStringLiteral("Required ZIP64 entry metadata is missing."));
}

QString decodeName(const QByteArray &bytes, bool utf8)
{
    // Latin-1 maps each byte to one character, so this branch can't fail; only names flagged as
    // UTF-8 can be refused.
    if (!utf8)
        return QString::fromLatin1(bytes);
    // Stateless makes a sequence cut off at the end of the name an error, where a stateful decoder
    // would wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in the conversion to QString, so hasError means something only after
    // this line.
    const QString name = decoder.decode(bytes);
    if (decoder.hasError())
        failFormat(QStringLiteral("ZIP entry name is not valid UTF-8."));
    return name;
}

} // namespace

std::vector<ZipEntryRecord> preflightZipArchive(const QString &path, qint64 maxEntryBytes,
                                                qint64 maxTotalBytes, bool rejectSymlinks)
{
    return ZipPreflight::run(path, maxEntryBytes, maxTotalBytes, rejectSymlinks);
}

std::vector<ZipEntryRecord> ZipPreflight::run(const QString &path, qint64 maxEntryBytes, qint64 maxTotalBytes,
                                              bool rejectSymlinks)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateFormatError(QStringLiteral("Unable to read ZIP metadata: ") + file.errorString());
    ZipPreflight preflight(file);
    // 22 bytes is the end record without a comment, the smallest file that can pass.
    if (file.size() < 22)
        failFormat(QStringLiteral("ZIP end-of-central-directory is missing."));
    const DirectoryLocation location = preflight.readDirectoryLocation();
    std::vector<ZipEntryRecord> records =
        preflight.readCentralDirectory(location, maxEntryBytes, maxTotalBytes, rejectSymlinks);
    // Sorting pointers leaves records in central-directory order for the caller, while
    // validateLocalRecord still writes into the originals. The vector must not grow while these
    // pointers are in use.
    std::vector<ZipEntryRecord *> byOffset;
    for (ZipEntryRecord &record : records)
        byOffset.push_back(&record);
    std::stable_sort(byOffset.begin(), byOffset.end(), [](const ZipEntryRecord *a, const ZipEntryRecord *b) {
        return a->localHeaderOffset < b->localHeaderOffset;
    });
    for (size_t i = 0; i < byOffset.size(); ++i) {
        // An entry may reach up to the next local header, and the last one up to the central
        // directory. With headers at 0 and 100 and the directory at 250, the boundaries are 100
        // and 250.
        const qint64 boundary =
            i + 1 < byOffset.size() ? byOffset[i + 1]->localHeaderOffset : location.directoryOffset;
        // Two entries naming the same local header give an empty range and are refused here;
        // partial overlaps fail the range checks in validateLocalRecord.
        if (boundary == byOffset[i]->localHeaderOffset)
            failFormat(QStringLiteral("ZIP local-file offsets overlap."));
        preflight.validateLocalRecord(*byOffset[i], boundary);
    }
    refuseDuplicatePaths(records);
    return records;
}

// Returns exactly length bytes or fails, so callers can index anywhere within the length they
// asked for. A length of 0 gives an empty array, as for an entry without extra field.
QByteArray ZipPreflight::readAt(qint64 position, qint64 length)
{
    if (position < 0 || length < 0)
        failFormat(QStringLiteral("ZIP metadata range is invalid."));
    if (!m_file.seek(position))
        failFormat(QStringLiteral("ZIP metadata is truncated."));
    const QByteArray bytes = m_file.read(length);
    if (bytes.size() != length)
        failFormat(QStringLiteral("ZIP metadata is truncated."));
    return bytes;
}

ZipPreflight::DirectoryLocation ZipPreflight::readDirectoryLocation()
{
    const qint64 fileLength = m_file.size();
    // 65557 is the 22-byte end record plus the longest comment a 16-bit length allows, 65535, so
    // the record can't start before this window.
    const qint64 windowLength = std::min<qint64>(fileLength, 65557);
    const qint64 windowStart = fileLength - windowLength;
    const QByteArray window = readAt(windowStart, windowLength);
    qint64 found = -1;
    // The search runs backwards from the last place the record fits. The signature alone isn't
    // enough, since a comment may contain it: the comment length at offset 20 must also end
    // exactly at the end of the file.
    for (qint64 p = windowLength - 22; p >= 0; --p) {
        if (u32(window, p) == eocdSignature && p + 22 + u16(window, p + 20) == windowLength) {
            found = p;
            break;
        }
    }
    if (found < 0)
        failFormat(QStringLiteral("ZIP end-of-central-directory is malformed."));
    const qint64 eocdOffset = windowStart + found;
    const quint16 disk = u16(window, found + 4);
    const quint16 directoryDisk = u16(window, found + 6);
    const quint16 diskEntries = u16(window, found + 8);
    const quint16 totalEntries = u16(window, found + 10);
    const quint32 directorySize = u32(window, found + 12);
    const quint32 directoryOffset = u32(window, found + 16);
    if (disk != 0 || directoryDisk != 0 || diskEntries != totalEntries)
        failFormat(QStringLiteral("Multi-disk ZIP archives are unsupported."));
    // One saturated field is enough to switch to the ZIP64 record, and then all three values come
    // from there. Otherwise the directory has to end at or before the end record.
    if (totalEntries != saturated16 && directorySize != saturated32 && directoryOffset != saturated32)
        return {totalEntries, qint64(directorySize), qint64(directoryOffset), eocdOffset};
    return readZip64Location(eocdOffset);
}

// The 20-byte locator sits directly before the end record and points to the ZIP64 record, which
// must lie wholly before the locator.
ZipPreflight::DirectoryLocation ZipPreflight::readZip64Location(qint64 eocdOffset)
{
    if (eocdOffset < 20)
        failFormat(QStringLiteral("ZIP64 locator is missing."));
    const qint64 locatorOffset = eocdOffset - 20;
    const QByteArray locator = readAt(locatorOffset, 20);
    if (u32(locator, 0) != zip64LocatorSignature || u32(locator, 4) != 0 || u32(locator, 16) != 1)
        failFormat(QStringLiteral("ZIP64 locator is malformed."));
    const qint64 recordOffset = s64(locator, 8);
    // The order matters: the overflow test guards the addition to its right.
    if (recordOffset < 0 || addOverflows(recordOffset, 56) || recordOffset + 56 > locatorOffset)
        failFormat(QStringLiteral("ZIP64 directory record range is invalid."));
    const QByteArray record = readAt(recordOffset, 56);
    const qint64 recordSize = s64(record, 4);
    // The stored size leaves out the record's first 12 bytes, signature and size field, so the
    // fixed 56-byte form stores 44. A larger size is accepted as long as the record still ends by
    // the locator.
    if (u32(record, 0) != zip64RecordSignature || recordSize < 44 || addOverflows(recordOffset, recordSize) ||
        addOverflows(recordOffset + recordSize, 12) || recordOffset + recordSize + 12 > locatorOffset ||
        u32(record, 16) != 0 || u32(record, 20) != 0)
        failFormat(QStringLiteral("ZIP64 directory record is malformed."));
    const qint64 diskEntries = s64(record, 24);
    const qint64 totalEntries = s64(record, 32);
    if (diskEntries != totalEntries || totalEntries < 0)
        failFormat(QStringLiteral("ZIP64 entry count is invalid."));
    // The ZIP64 record's own offset becomes the directory limit, so the directory can't run into
    // it.
    return {totalEntries, s64(record, 40), s64(record, 48), recordOffset};
}

std::vector<ZipEntryRecord> ZipPreflight::readCentralDirectory(const DirectoryLocation &location,
                                                               qint64 maxEntryBytes, qint64 maxTotalBytes,
                                                               bool rejectSymlinks)
{
    // Tested before the reserve below, so a forged count can't ask for a huge allocation.
    if (location.entryCount > maxEntries)
        failFormat(
            QStringLiteral("ZIP contains %1 entries; limit is %2.").arg(location.entryCount).arg(maxEntries));
    // Negative values come from 64-bit fields with the top bit set and must go before the sum is
    // formed.
    if (location.directoryOffset < 0 || location.directorySize < 0)
        failFormat(QStringLiteral("ZIP64 directory metadata overflows."));
    if (addOverflows(location.directoryOffset, location.directorySize) ||
        location.directoryOffset + location.directorySize > location.directoryLimit)
        failFormat(QStringLiteral("ZIP central-directory range is invalid."));
    const qint64 directoryEnd = location.directoryOffset + location.directorySize;
    std::vector<ZipEntryRecord> records;
    records.reserve(size_t(location.entryCount));
    qint64 cursor = location.directoryOffset;
    qint64 total = 0;
    for (qint64 i = 0; i < location.entryCount; ++i) {
        // 46 bytes is the fixed part of a central header; name, extra field and comment follow it
        // in that order.
        if (cursor + 46 > directoryEnd)
            failFormat(QStringLiteral("ZIP central directory is truncated."));
        const QByteArray header = readAt(cursor, 46);
        if (u32(header, 0) != centralSignature)
            failFormat(QStringLiteral("ZIP central-file header is malformed."));
        const quint16 nameLength = u16(header, 28);
        const quint16 extraLength = u16(header, 30);
        const quint16 commentLength = u16(header, 32);
        // A header at 1000 with a 9-byte name, 20 extra bytes and no comment puts the next one at
        // 1075.
        const qint64 next = cursor + 46 + nameLength + extraLength + commentLength;
        if (next > directoryEnd)
            failFormat(QStringLiteral("ZIP central-file metadata is truncated."));
        ZipEntryRecord record;
        record.nameBytes = readAt(cursor + 46, nameLength);
        const QByteArray extra = readAt(cursor + 46 + nameLength, extraLength);
        record.versionMadeBy = u16(header, 4);
        record.flags = u16(header, 8);
        record.compressionMethod = u16(header, 10);
        record.crc32 = u32(header, 16);
        record.externalAttributes = u32(header, 38);
        const quint32 compressed = u32(header, 20);
        const quint32 uncompressed = u32(header, 24);
        const quint16 diskStart = u16(header, 34);
        const quint32 offset = u32(header, 42);
        // The field order here is that of Zip64Needs: uncompressed, compressed, offset, disk.
        const Zip64Needs needs{uncompressed == saturated32, compressed == saturated32, offset == saturated32,
                               diskStart == saturated16};
        const Zip64Values wide = readZip64Extra(extra, needs);
        record.uncompressedSize = needs.uncompressed ? wide.uncompressed : qint64(uncompressed);
        record.compressedSize = needs.compressed ? wide.compressed : qint64(compressed);
        record.localHeaderOffset = needs.offset ? wide.offset : qint64(offset);
        // Decides whether a data descriptor holds 8-byte or 4-byte sizes. A saturated offset alone
        // doesn't widen it.
        record.zip64Descriptor = needs.uncompressed || needs.compressed;
        if ((needs.disk ? wide.disk : qint64(diskStart)) != 0)
            failFormat(QStringLiteral("Multi-disk ZIP archives are unsupported."));
        if (record.uncompressedSize < 0 || record.compressedSize < 0 || record.localHeaderOffset < 0)
            failFormat(QStringLiteral("ZIP64 entry metadata overflows."));
        if (record.uncompressedSize > maxEntryBytes)
            failFormat(QStringLiteral("ZIP entry exceeds the %1-byte limit.").arg(maxEntryBytes));
        // Tested after each addition, so the sum never passes the cap by more than one entry's
        // permitted size.
        total += record.uncompressedSize;
        if (total > maxTotalBytes)
            failFormat(QStringLiteral("ZIP entries exceed the %1-byte cumulative limit.").arg(maxTotalBytes));
        record.name = decodeName(record.nameBytes, record.flags & flagUtf8);
        record.path = normalizeArchivePath(record.name);
        // The mask keeps the file-type bits of the Unix mode: 0100644 gives 0100000, a regular
        // file. Entries not made on Unix give 0.
        const quint32 fileType = record.unixMode() & 0170000;
        // Gives links their own message; with the flag off they still fail in validateEntryKind,
        // being neither file nor directory.
        if (rejectSymlinks && fileType == 0120000)
            failFormat(QStringLiteral("ZIP entry is a symbolic link: ") + record.name);
        // Either sign is enough, a trailing slash or backslash in the raw name or a directory
        // mode. It has to be set before validateEntryKind, which uses it.
        record.directory = record.name.endsWith(QLatin1Char('/')) ||
                           record.name.endsWith(QLatin1Char('\\')) || fileType == 0040000;
        validateEntryKind(record);
        records.push_back(record);
        cursor = next;
    }
    // The headers must fill the stated size exactly, so spare bytes after the last one are refused
    // too.
    if (cursor != directoryEnd)
        failFormat(QStringLiteral("ZIP central-directory size is inconsistent."));
    return records;
}

void ZipPreflight::validateEntryKind(const ZipEntryRecord &record)
{
    for (const QChar c : record.name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            failFormat(QStringLiteral("ZIP entry name contains a control character: ") + record.name);
    }
    if (record.flags & flagEncrypted)
        failFormat(QStringLiteral("ZIP entry is encrypted: ") + record.name);
    // Method 0 is stored data and 8 is deflate.
    if (record.compressionMethod != 0 && record.compressionMethod != 8)
        failFormat(QStringLiteral("ZIP entry uses unsupported compression method %1: %2")
                       .arg(record.compressionMethod)
                       .arg(record.name));
    const quint32 fileType = record.unixMode() & 0170000;
    // Type 0 passes because it means that no Unix type is known; links, devices, sockets and pipes
    // are refused.
    if (fileType != 0 && fileType != 0100000 && fileType != 0040000)
        failFormat(QStringLiteral("ZIP entry is not a regular file or directory: ") + record.name);
    if (record.directory && record.uncompressedSize != 0)
        failFormat(QStringLiteral("ZIP directory entry has content: ") + record.name);
}

// Works in two passes: the first refuses equal paths, for files and directories alike, and the
// second refuses a file whose path is also the parent of another entry.
void ZipPreflight::refuseDuplicatePaths(const std::vector<ZipEntryRecord> &records)
{
    QSet<QString> seen;
    for (const ZipEntryRecord &record : records) {
        // An empty path marks a skipped entry, and several of those may occur.
        if (record.path.isEmpty())
            continue;
        const auto existing = seen.constFind(record.path);
        if (existing != seen.cend())
            failFormat(QStringLiteral("ZIP entry path is duplicated: ") + record.name);
        seen.insert(record.path);
    }
    // Every ancestor of an entry is a directory, so no file may sit on it. In
    // path order the entries below a file follow its path and a slash, so one
    // search per file keeps the check near linear even for deep paths.
    std::vector<const ZipEntryRecord *> byPath;
    for (const ZipEntryRecord &record : records) {
        if (!record.path.isEmpty())
            byPath.push_back(&record);
    }
    const auto pathBefore = [](const ZipEntryRecord *record, const QString &path) {
        return record->path < path;
    };
    std::sort(byPath.begin(), byPath.end(),
              [](const ZipEntryRecord *a, const ZipEntryRecord *b) { return a->path < b->path; });
    for (const ZipEntryRecord &record : records) {
        // Directories may have entries below them, so only files are searched for.
        if (record.path.isEmpty() || record.directory)
            continue;
        // Looking at the next neighbour would not do: for a file "a", "a.txt" sorts before "a/b"
        // because the dot comes before the slash. Searching for "a/" jumps past it straight to
        // "a/b".
        const QString below = record.path + QLatin1Char('/');
        const auto next = std::lower_bound(byPath.begin(), byPath.end(), below, pathBefore);
        if (next != byPath.end() && (*next)->path.startsWith(below))
            failFormat(QStringLiteral("ZIP entry path is duplicated: ") + (*next)->name);
    }
}

// Compares one local header with its central record and stores where the data starts. The boundary
// is the first byte that no longer belongs to this entry.
void ZipPreflight::validateLocalRecord(ZipEntryRecord &record, qint64 boundary)
{
    if (addOverflows(record.localHeaderOffset, 30) || record.localHeaderOffset + 30 > boundary)
        failFormat(QStringLiteral("ZIP local-file header range is invalid."));
    const QByteArray header = readAt(record.localHeaderOffset, 30);
    if (u32(header, 0) != localSignature)
        failFormat(QStringLiteral("ZIP local-file header is malformed."));
    const quint16 flags = u16(header, 6);
    if (flags != record.flags)
        failFormat(QStringLiteral("ZIP local and central general-purpose flags differ."));
    if (u16(header, 8) != record.compressionMethod)
        failFormat(QStringLiteral("ZIP local and central compression methods differ."));
    const quint32 crc = u32(header, 14);
    const quint32 compressed = u32(header, 18);
    const quint32 uncompressed = u32(header, 22);
    const quint16 nameLength = u16(header, 26);
    const quint16 extraLength = u16(header, 28);
    // The local extra field may differ in length from the central one, so the data start must be
    // computed from the local lengths.
    const qint64 dataStart = record.localHeaderOffset + 30 + nameLength + extraLength;
    if (addOverflows(dataStart, record.compressedSize) || dataStart + record.compressedSize > boundary)
        failFormat(QStringLiteral("ZIP local-file data range is invalid."));
    // Compares raw bytes, not decoded text, so the two names can't differ in encoding either.
    if (readAt(record.localHeaderOffset + 30, nameLength) != record.nameBytes)
        failFormat(QStringLiteral("ZIP local and central filenames differ."));
    const QByteArray extra = readAt(record.localHeaderOffset + 30 + nameLength, extraLength);
    // A local header has no offset or disk field, so these two are never needed here.
    const Zip64Needs needs{uncompressed == saturated32, compressed == saturated32, false, false};
    const Zip64Values wide = readZip64Extra(extra, needs);
    const qint64 localCompressed = needs.compressed ? wide.compressed : qint64(compressed);
    const qint64 localUncompressed = needs.uncompressed ? wide.uncompressed : qint64(uncompressed);
    if (localCompressed < 0 || localUncompressed < 0)
        failFormat(QStringLiteral("ZIP64 local entry metadata overflows."));
    const bool descriptor = flags & flagDataDescriptor;
    // With the descriptor flag set, a writer may leave the CRC and sizes at 0 because they follow
    // the data. A value that is present must still match, and without the flag a 0 is compared
    // like any other number.
    if ((!descriptor || crc != 0) && crc != record.crc32)
        failFormat(QStringLiteral("ZIP local and central CRC values differ."));
    if ((!descriptor || compressed != 0) && localCompressed != record.compressedSize)
        failFormat(QStringLiteral("ZIP local and central compressed sizes differ."));
    if ((!descriptor || uncompressed != 0) && localUncompressed != record.uncompressedSize)
        failFormat(QStringLiteral("ZIP local and central uncompressed sizes differ."));
    record.dataOffset = dataStart;
    // The descriptor starts right after the compressed data, as sized by the central directory.
    if (descriptor)
        validateDataDescriptor(record, dataStart + record.compressedSize, boundary);
}

// Accepts a descriptor with or without its optional signature, provided one reading matches the
// central record.
void ZipPreflight::validateDataDescriptor(const ZipEntryRecord &record, qint64 dataEnd, qint64 boundary)
{
    const qint64 room = boundary - dataEnd;
    // The shortest form has no signature: a 4-byte CRC and two sizes, which makes 12 bytes, or 20
    // with 8-byte sizes.
    if (room < (record.zip64Descriptor ? 20 : 12))
        failFormat(QStringLiteral("ZIP data descriptor is truncated."));
    const qint64 fullLength = record.zip64Descriptor ? 24 : 16;
    // The signed form is 4 bytes longer. Only as much as the boundary allows is read, so a shorter
    // result means there was no room for it.
    const QByteArray bytes = readAt(dataEnd, std::min(room, fullLength));
    const bool signature = u32(bytes, 0) == descriptorSignature;
    const bool full = bytes.size() == fullLength;
    struct Candidate {
        qint64 crc, compressed, uncompressed;
    };
    const auto readCandidate = [&](qsizetype at) -> std::optional<Candidate> {
        const qsizetype needed = record.zip64Descriptor ? 20 : 12;
        if (at + needed > bytes.size())
            return std::nullopt;
        if (record.zip64Descriptor)
            return Candidate{qint64(u32(bytes, at)), s64(bytes, at + 4), s64(bytes, at + 12)};
        return Candidate{qint64(u32(bytes, at)), qint64(u32(bytes, at + 4)), qint64(u32(bytes, at + 8))};
    };
    std::vector<Candidate> candidates;
    // Leading signature bytes may also be a CRC that happens to have that value, so the signed
    // reading is only one candidate and the reading from byte 0 is tried as well.
    if (signature && full) {
        if (const auto c = readCandidate(4))
            candidates.push_back(*c);
    }
    if (const auto c = readCandidate(0))
        candidates.push_back(*c);
    bool negative = false;
    for (const Candidate &c : candidates) {
        if (c.compressed < 0 || c.uncompressed < 0) {
            // A negative size rules out this reading only; the other one may still match, so the
            // failure waits until both were tried.
            negative = true;
            continue;
        }
        if (c.crc == qint64(record.crc32) && c.compressed == record.compressedSize &&
            c.uncompressed == record.uncompressedSize)
            return;
    }
    if (negative)
        failFormat(QStringLiteral("ZIP64 data descriptor metadata overflows."));
    // What remains after this test is a signature with too little room behind it, such as 12 to 15
    // bytes where the signed form needs 16, and that is reported as truncated.
    if (!signature || full)
        failFormat(QStringLiteral("ZIP data descriptor and central metadata differ."));
    failFormat(QStringLiteral("ZIP data descriptor is truncated."));
}
