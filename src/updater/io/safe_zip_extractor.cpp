#include "updater/io/safe_zip_extractor.h"

#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/errors/update_unsafe_path_error.h"
#include "updater/core/errors/update_unsupported_error.h"
#include "updater/io/background_work.h"
#include "updater/io/zip_preflight.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr qint64 extractChunkSize = 64 * 1024;
constexpr mode_t groupAndOtherWrite = 022;

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

void writeAll(int fd, const char *data, qint64 length, const QString &path)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(std::min<qint64>(length, extractChunkSize)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot write extracted file"), path);
        }
        data += written;
        length -= written;
    }
}

// Decodes one entry's data into `fd`, refusing to produce more than the
// declared size; returns the bytes written and checks the CRC-32.
qint64 decodeEntry(QFile &zip, const ZipEntryRecord &record, int fd, const QString &target)
{
    const auto tooMuch = [&record]() {
        return UpdateFormatError(QStringLiteral("ZIP entry decoded size differs from metadata: ") +
                                 record.name);
    };
    if (!zip.seek(record.dataOffset))
        throw UpdateFormatError(QStringLiteral("ZIP metadata is truncated."));
    qint64 remainingInput = record.compressedSize;
    qint64 written = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto deliver = [&](const char *data, qint64 length) {
        if (written + length > record.uncompressedSize)
            throw tooMuch();
        writeAll(fd, data, length, target);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(length));
        written += length;
    };
    if (record.compressionMethod == 0) {
        while (remainingInput > 0) {
            const QByteArray chunk = zip.read(std::min(remainingInput, extractChunkSize));
            if (chunk.isEmpty())
                throw UpdateFormatError(QStringLiteral("ZIP metadata is truncated."));
            deliver(chunk.constData(), chunk.size());
            remainingInput -= chunk.size();
        }
    } else {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            throw UpdateFormatError(QStringLiteral("ZIP decoder failed to start."));
        std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&stream, inflateEnd);
        QByteArray input;
        QByteArray output(int(extractChunkSize), Qt::Uninitialized);
        while (true) {
            if (stream.avail_in == 0 && remainingInput > 0) {
                input = zip.read(std::min(remainingInput, extractChunkSize));
                if (input.isEmpty())
                    throw UpdateFormatError(QStringLiteral("ZIP metadata is truncated."));
                remainingInput -= input.size();
                stream.next_in = reinterpret_cast<Bytef *>(input.data());
                stream.avail_in = uInt(input.size());
            }
            stream.next_out = reinterpret_cast<Bytef *>(output.data());
            stream.avail_out = uInt(output.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                throw UpdateFormatError(QStringLiteral("ZIP entry data is corrupt: ") + record.name);
            const qint64 produced = qint64(output.size()) - stream.avail_out;
            deliver(output.constData(), produced);
            if (status == Z_STREAM_END)
                break;
            if (produced == 0 && stream.avail_in == 0 && remainingInput == 0)
                throw UpdateFormatError(QStringLiteral("ZIP entry data is truncated: ") + record.name);
        }
        if (stream.avail_in != 0 || remainingInput != 0)
            throw UpdateFormatError(QStringLiteral("ZIP entry data is corrupt: ") + record.name);
    }
    if (written != record.uncompressedSize)
        throw UpdateFormatError(QStringLiteral("ZIP entry decoded size differs from metadata: ") +
                                record.name);
    if (crc != record.crc32)
        throw UpdateFormatError(QStringLiteral("ZIP entry CRC-32 differs from metadata: ") + record.name);
    return written;
}

void applyMode(int fd, quint32 mode, const QString &path)
{
    if (::fchmod(fd, mode_t(mode & 0777) & ~groupAndOtherWrite) != 0)
        throw UpdateFileSystemError::fromErrno(QStringLiteral("Unable to apply zip entry permissions"), path);
}

void makeDirectories(const QString &root, const QString &relative)
{
    QString current = root;
    for (const QString &segment : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + segment;
        if (::mkdir(QFile::encodeName(current).constData(), 0755) != 0 && errno != EEXIST)
            throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot create directory"), current);
        struct stat status {};
        if (::lstat(QFile::encodeName(current).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            throw UpdateFormatError(QStringLiteral("ZIP entry path is duplicated: ") + relative);
    }
}

QString createExtractionRoot(const QString &parent)
{
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/.desktop_updater_extract_XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot create extraction directory"), parent);
    return QDir::cleanPath(QFile::decodeName(pattern));
}

void renameOrFail(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot move extracted entry to ") + to, from);
}

void removeEntity(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        QDir(path).removeRecursively();
    else if (::unlink(QFile::encodeName(path).constData()) != 0)
        throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot delete file"), path);
}

} // namespace

QCoro::Task<> SafeZipExtractor::extract(QString zipPath, QString destination, QString platform) const
{
    // Named before the co_await: g++ 12 destroys temporaries of a co_await expression twice.
    std::function<void()> work = [zipPath, destination, platform]() {
        SafeZipExtractor().extractNow(zipPath, destination, platform);
    };
    co_await runInBackground(std::move(work));
}

std::vector<ZipEntryRecord> SafeZipExtractor::preflight(const QString &zipPath, bool rejectSymlinks) const
{
    return preflightZipArchive(zipPath, maxEntryUncompressedBytes, maxTotalUncompressedBytes, rejectSymlinks);
}

bool SafeZipExtractor::isReservedControlPlaneName(const QString &path)
{
    static const QStringList reserved{QStringLiteral(".desktop_updater_artifact.zip"),
                                      QStringLiteral(".desktop_updater_release_manifest.json"),
                                      QStringLiteral(".desktop_updater_stage_provenance.json")};
    QString first = path.section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty).toLower();
    while (first.endsWith(QLatin1Char('.')) || first.endsWith(QLatin1Char(' ')))
        first.chop(1);
    return reserved.contains(first);
}

void SafeZipExtractor::extractNow(const QString &zipPath, const QString &destination,
                                  const QString &platform) const
{
    if (platform == QLatin1String("macos"))
        throw UpdateUnsupportedError(QStringLiteral("macOS app zips must be extracted with /usr/bin/ditto."));
    const std::vector<ZipEntryRecord> records = preflight(zipPath, true);
    const QString stagingRoot = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    validateDecodedArchive(records, stagingRoot);
    const QString parent = QFileInfo(stagingRoot).absolutePath();
    if (!QDir().mkpath(parent))
        throw UpdateFileSystemError(QStringLiteral("Cannot create directory"), parent);
    const QString extractionRoot = createExtractionRoot(parent);
    try {
        extractInto(zipPath, records, extractionRoot);
        if (!QDir().mkpath(stagingRoot))
            throw UpdateFileSystemError(QStringLiteral("Cannot create directory"), stagingRoot);
        mergeDirectory(extractionRoot, stagingRoot);
    } catch (...) {
        QDir(extractionRoot).removeRecursively();
        throw;
    }
    QDir(extractionRoot).removeRecursively();
}

void SafeZipExtractor::validateDecodedArchive(const std::vector<ZipEntryRecord> &records,
                                              const QString &stagingRoot)
{
    if (qint64(records.size()) > maxEntries)
        throw UpdateFormatError(
            QStringLiteral("ZIP contains %1 entries; limit is %2.").arg(records.size()).arg(maxEntries));
    qint64 total = 0;
    for (const ZipEntryRecord &record : records) {
        if (record.uncompressedSize < 0 || record.uncompressedSize > maxEntryUncompressedBytes)
            throw UpdateFormatError(QStringLiteral("ZIP entry is too large: ") + record.name);
        total += record.uncompressedSize;
        if (total > maxTotalUncompressedBytes)
            throw UpdateFormatError(QStringLiteral("ZIP cumulative uncompressed size is too large."));
        if (record.path.isEmpty())
            continue;
        if (isReservedControlPlaneName(record.path))
            throw UpdateFormatError(QStringLiteral("ZIP entry uses a reserved updater control-plane file: ") +
                                    record.name);
        const QString target = QDir::cleanPath(stagingRoot + QLatin1Char('/') + record.path);
        if (target != stagingRoot && !target.startsWith(stagingRoot + QLatin1Char('/')))
            throw UpdateUnsafePathError(QStringLiteral("ZIP entry escapes staging root: ") + record.name);
    }
}

void SafeZipExtractor::extractInto(const QString &zipPath, const std::vector<ZipEntryRecord> &records,
                                   const QString &extractionRoot)
{
    QFile zip(zipPath);
    if (!zip.open(QIODevice::ReadOnly))
        throw UpdateFileSystemError(QStringLiteral("Cannot open archive: ") + zip.errorString(), zipPath);
    std::map<QString, quint32> directoryModes;
    for (const ZipEntryRecord &record : records) {
        if (record.path.isEmpty())
            continue;
        const QString target = extractionRoot + QLatin1Char('/') + record.path;
        const quint32 permissions = record.unixMode() & 0777;
        if (record.directory) {
            makeDirectories(extractionRoot, record.path);
            if (permissions != 0 && (permissions & 0111))
                directoryModes[target] = permissions;
            continue;
        }
        const qsizetype slash = record.path.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            makeDirectories(extractionRoot, record.path.left(slash));
        Descriptor fd(::open(QFile::encodeName(target).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.get() < 0)
            throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot create extracted file"), target);
        decodeEntry(zip, record, fd.get(), target);
        if (permissions != 0)
            applyMode(fd.get(), permissions, target);
        if (::close(fd.release()) != 0)
            throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot close extracted file"), target);
    }
    // Deepest first, so that a directory closed to writing is changed after its children.
    std::vector<std::pair<QString, quint32>> ordered(directoryModes.begin(), directoryModes.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    for (const auto &[path, mode] : ordered) {
        Descriptor fd(
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0)
            throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot open extracted directory"), path);
        applyMode(fd.get(), mode, path);
    }
}

void SafeZipExtractor::mergeDirectory(const QString &from, const QString &to)
{
    const QStringList names =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        struct stat sourceStatus {};
        if (::lstat(QFile::encodeName(source).constData(), &sourceStatus) != 0)
            throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot inspect extracted entry"), source);
        struct stat targetStatus {};
        const bool targetExists = ::lstat(QFile::encodeName(target).constData(), &targetStatus) == 0;
        if (S_ISDIR(sourceStatus.st_mode)) {
            if (targetExists && S_ISDIR(targetStatus.st_mode)) {
                mergeDirectory(source, target);
                continue;
            }
        } else if (!S_ISREG(sourceStatus.st_mode)) {
            throw UpdateFormatError(QStringLiteral("Unsupported extracted ZIP entity: ") + source);
        }
        if (targetExists) {
            if ((sourceStatus.st_mode & S_IFMT) != (targetStatus.st_mode & S_IFMT))
                throw UpdateFormatError(
                    QStringLiteral("ZIP entry would replace a staged item of another kind: ") + target);
            removeEntity(target);
        }
        renameOrFail(source, target);
    }
}
