/*
 * Installs files by comparing SHA-256 digests and replacing the target through a temporary file
 * and a rename, and prepares folders that only the current user may enter. An install reads the
 * asset and leaves early if the target already matches; otherwise it fills a temporary file,
 * renames it and reads the result back. Until the rename the old target stays untouched, and a
 * failure up to that point removes the temporary file.
 */
#include "lan/binary_extractor.h"

#include "core/durable_file.h"
#include "core/failures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t ownerOnly = 0700;

// The reason comes from errno, so it describes the system call that failed last.
Exception systemFailure(const QString &what, const QString &path)
{
    return Exception(
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

QByteArray readAsset(const QString &source)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the asset %1: %2").arg(source, file.errorString()));
    return file.readAll();
}

void writeAll(int fd, const QByteArray &bytes, const QString &path)
{
    // One write may take fewer bytes than asked: if 4096 of 10000 go through, the next round
    // starts at offset 4096 with 5904 left.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        // An interrupted call wrote nothing, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, since a write that makes no progress would keep the loop
        // running.
        if (n <= 0)
            throw systemFailure(QStringLiteral("Cannot write"), path);
        written += n;
    }
}

// Everything but the rename, on a file only this call knows about.
void fillTemporary(int fd, const QByteArray &bytes, const QString &path)
{
    writeAll(fd, bytes, path);
    // mkostemp creates the file with 0600, so the owner's execute bit has to be added before the
    // file gets its final name.
    if (::fchmod(fd, ownerOnly) != 0)
        throw systemFailure(QStringLiteral("Cannot set the mode of"), path);
    struct stat info {};
    // The mask 07777 includes the setuid, setgid and sticky bits, so one of them on top of 0700
    // also fails the check.
    if (::fstat(fd, &info) != 0 || (info.st_mode & 07777) != ownerOnly || info.st_size != bytes.size())
        throw Exception(QStringLiteral("The written file %1 is not as expected").arg(path));
    // Flushed before the rename, so the final name does not come to stand for data that never
    // reached the disk.
    if (::fsync(fd) != 0)
        throw systemFailure(QStringLiteral("Cannot flush"), path);
}

} // namespace

QByteArray BinaryExtractor::digestOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile file;
    struct stat info {};
    // The checks use the descriptor and not the path, so they concern the very file that is
    // hashed. AutoCloseHandle hands the descriptor to the QFile when open succeeds; on the failure
    // path it is closed by hand.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

bool BinaryExtractor::install(const QString &source, const QString &target)
{
    const QByteArray bytes = readAsset(source);
    const QByteArray wanted = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    struct stat current {};
    const bool present = ::lstat(QFile::encodeName(target).constData(), &current) == 0;
    // The digest reads the whole file and therefore comes after the cheap checks. A target with
    // the right bytes but another mode, such as 0755, is written again.
    if (present && S_ISREG(current.st_mode) && (current.st_mode & 07777) == ownerOnly &&
        digestOf(target) == wanted)
        return false;

    const QString folder = QFileInfo(target).path();
    // The temporary file sits beside the target because rename works only within one file system.
    // mkostemp fills in the six X in this buffer, so afterwards it holds the real name.
    QByteArray pattern = QFile::encodeName(target + QStringLiteral(".part-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw systemFailure(QStringLiteral("Cannot create a file in"), folder);
    const QString temporary = QFile::decodeName(pattern);
    try {
        fillTemporary(fd, bytes, temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(pattern.constData());
        throw;
    }
    ::close(fd);
    if (::rename(pattern.constData(), QFile::encodeName(target).constData()) != 0) {
        // Built before the unlink, which could overwrite errno.
        const Exception failure = systemFailure(QStringLiteral("Cannot move the file into"), target);
        ::unlink(pattern.constData());
        throw failure;
    }
    DurableFile::syncFolder(folder);
    if (digestOf(target) != wanted)
        throw Exception(QStringLiteral("The extracted file %1 does not match its asset").arg(target));
    return true;
}

void BinaryExtractor::ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is accepted for now; the open and fstat below decide whether it is a
    // folder of this user.
    if (::mkdir(native.constData(), ownerOnly) != 0 && errno != EEXIST)
        throw systemFailure(QStringLiteral("Cannot create the folder"), path);
    // Opened without following a link, so the checks and the mode apply to the folder itself.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw Exception(
            QStringLiteral("%1 is not a folder (a link or a file stands in its place)").arg(path));
    struct stat info {};
    const bool inspected = ::fstat(fd, &info) == 0;
    const bool own = inspected && info.st_uid == ::geteuid();
    // The chain stops at the first false, so fchmod is never tried on a folder of another user.
    // One of this user's folders at 0755 is brought to 0700.
    const bool restricted = own && ((info.st_mode & 07777) == ownerOnly || ::fchmod(fd, ownerOnly) == 0);
    ::close(fd);
    if (!own)
        throw Exception(QStringLiteral("The folder %1 belongs to another user").arg(path));
    if (!restricted)
        throw systemFailure(QStringLiteral("Cannot restrict the folder"), path);
}
