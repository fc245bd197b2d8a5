/*
 * Wraps the POSIX calls so that a change counts as done only after its flush was asked for.
 * write() flushes the file's bytes but not its name, so a caller that creates a file follows it
 * with syncFolder(); rename() and remove() do that themselves.
 */
#include "core/durable_file.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

DurableFile::Outcome DurableFile::write(const QString &path, const QByteArray &bytes, int createFlags)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | createFlags, 0600);
    if (fd < 0)
        return Outcome::notOpened;
    // A short count is a failure too, and fsync runs only after a complete write. On failure the
    // file stays behind, possibly with part of the bytes.
    const bool written =
        ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return written ? Outcome::written : Outcome::notWritten;
}

void DurableFile::syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool DurableFile::rename(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    // Only the target's folder is flushed, which is enough while both names lie in it.
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

bool DurableFile::remove(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return false;
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}
