#include "updater/native/folder_tree_steps.h"

#include "core/durable_file.h"
#include "updater/io/staging_directories.h"
#include "updater/native/helper_stop_points.h"
#include "updater/native/swap_failure.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Code = NativeInstallTransactionStatus::ResultCode;

namespace {

// The control files of a stage, which are no part of the application.
bool isControlFile(const QString &relative)
{
    return relative == QLatin1String(".desktop_updater_artifact.zip") ||
           relative == QLatin1String(".desktop_updater_release_manifest.json") ||
           relative == StagingDirectories::markerName();
}

void check(bool ok, const QString &message)
{
    if (!ok)
        throw SwapFailure(Code::rejected, InstallFailureCause::unknown, message);
}

// Fails with the reason of the system call that just failed; a full disk or
// quota is told as such.
void checkCall(bool ok, const QString &message)
{
    if (ok)
        return;
    const int error = errno;
    const InstallFailureCause cause =
        error == ENOSPC || error == EDQUOT ? InstallFailureCause::diskFull : InstallFailureCause::unknown;
    throw SwapFailure(Code::rejected, cause,
                      message + QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error))));
}

// Makes what is written under `path` (or the entry itself) durable.
void flushPath(const QString &path, bool directory, const char *stopPoint = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (directory ? O_DIRECTORY : 0));
    const bool flushed = fd >= 0 && !HelperStopPoints::fails(stopPoint) && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    errno = error;
    checkCall(flushed, QStringLiteral("Cannot flush %1").arg(path));
}

void flushParent(const QString &path, const char *stopPoint = nullptr)
{
    flushPath(QFileInfo(path).path(), true, stopPoint);
}

// Copies one file with its bytes and mode; a write that finds the disk full says so.
void copyFile(const QString &source, const QString &destination, const QString &relative)
{
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    checkCall(from >= 0, QStringLiteral("Cannot read %1").arg(relative));
    struct stat status {};
    const int to = ::fstat(from, &status) == 0
                       ? ::open(QFile::encodeName(destination).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, status.st_mode & 07777)
                       : -1;
    const auto closeBoth = [from, to] {
        const int error = errno;
        ::close(from);
        if (to >= 0)
            ::close(to);
        errno = error;
    };
    if (to < 0 || ::fchmod(to, status.st_mode & 07777) != 0) {
        closeBoth();
        checkCall(false, QStringLiteral("Cannot copy %1").arg(relative));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t length = ::read(from, buffer, sizeof buffer);
        if (length == 0)
            break;
        bool written = length > 0;
        for (ssize_t done = 0; written && done < length;) {
            const ssize_t step = ::write(to, buffer + done, size_t(length - done));
            written = step > 0;
            done += written ? step : 0;
        }
        if (!written) {
            closeBoth();
            checkCall(false, QStringLiteral("Cannot copy %1").arg(relative));
        }
    }
    const bool closed = ::close(to) == 0;
    ::close(from);
    checkCall(closed, QStringLiteral("Cannot copy %1").arg(relative));
}

} // namespace

// Every file and folder of the copied tree reaches the disk before the swap
// makes it the application.
void FolderTreeSteps::flushTree(const QString &root)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (!info.isSymLink())
            flushPath(path, info.isDir());
    }
    flushPath(root, true);
    flushParent(root);
}

// Moves the old tree, which the exchange left at the incoming path, aside.
void FolderTreeSteps::setAside(const QString &incoming, const QString &previous)
{
    checkCall(!HelperStopPoints::fails("set-aside") && ::rename(QFile::encodeName(incoming).constData(),
                                                                QFile::encodeName(previous).constData()) == 0,
              QStringLiteral("Cannot move %1 to %2").arg(incoming, previous));
    flushParent(previous, "set-aside-flush");
}

// Swaps two folders in one step: at every moment each path names a whole
// tree. Only a refused exchange is told as such: a flush that fails after it
// has the flush's own cause.
void FolderTreeSteps::exchangePaths(const QString &first, const QString &second)
{
    if (HelperStopPoints::fails("exchange") ||
        ::renameat2(AT_FDCWD, QFile::encodeName(first).constData(), AT_FDCWD,
                    QFile::encodeName(second).constData(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        throw SwapFailure(Code::rejected, InstallFailureCause::exchangeRefused,
                          QStringLiteral("Cannot exchange %1 and %2 (%3).")
                              .arg(first, second, QString::fromLocal8Bit(std::strerror(error))));
    }
    flushParent(second, "exchange-flush");
}

void FolderTreeSteps::copyTree(const QString &stage, const QString &target)
{
    checkCall(::mkdir(QFile::encodeName(target).constData(), 0755) == 0,
              QStringLiteral("Cannot create %1").arg(target));
    QDirIterator it(stage, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(stage).relativeFilePath(source);
        if (isControlFile(relative))
            continue;
        const QString destination = target + QLatin1Char('/') + relative;
        const QFileInfo info(source);
        if (info.isSymLink()) {
            QByteArray link(4096, '\0');
            const ssize_t length =
                ::readlink(QFile::encodeName(source).constData(), link.data(), size_t(link.size()));
            checkCall(length >= 0, QStringLiteral("Cannot read link %1").arg(relative));
            link.resize(length);
            checkCall(::symlink(link.constData(), QFile::encodeName(destination).constData()) == 0,
                      QStringLiteral("Cannot copy link %1").arg(relative));
        } else if (info.isDir()) {
            checkCall(::mkdir(QFile::encodeName(destination).constData(), 0755) == 0 || errno == EEXIST,
                      QStringLiteral("Cannot create %1").arg(relative));
        } else {
            copyFile(source, destination, relative);
        }
    }
}

// The copy holds exactly the application part of the stage's inventory.
void FolderTreeSteps::verifyCopy(const QString &target, const StagedUpdateProvenance &provenance)
{
    std::vector<StagedUpdateProvenanceEntry> expected;
    for (const StagedUpdateProvenanceEntry &entry : provenance.entries) {
        if (!isControlFile(entry.path))
            expected.push_back(entry);
    }
    check(StagingDirectories::inventory(target) == expected,
          QStringLiteral("The copied application differs from the stage."));
}

// Puts the previous tree back at the installed path, exchanged with the
// failed one or moved; 0 when done, else the errno value.
int FolderTreeSteps::putBack(const QString &previous, const QString &folder, bool exchange)
{
    const QByteArray from = QFile::encodeName(previous);
    const QByteArray to = QFile::encodeName(folder);
    if (HelperStopPoints::fails("put-back"))
        return errno;
    const bool moved =
        exchange ? ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0
                 : ::rename(from.constData(), to.constData()) == 0;
    if (!moved)
        return errno;
    DurableFile::syncFolder(QFileInfo(folder).path());
    return 0;
}
