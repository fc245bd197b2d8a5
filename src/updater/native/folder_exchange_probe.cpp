#include "updater/native/folder_exchange_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Mount points in /proc/self/mountinfo write space, tab, line break and
// backslash as three octal digits after a backslash.
QByteArray unescapeMountPath(const QByteArray &field)
{
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            path.append(char(field.mid(i + 1, 3).toInt(nullptr, 8)));
            i += 3;
        } else {
            path.append(field.at(i));
        }
    }
    return path;
}

bool isMountPoint(const QString &folder)
{
    struct stat own {};
    struct stat parent {};
    const QByteArray path = QFile::encodeName(folder);
    if (::stat(path.constData(), &own) == 0 &&
        ::stat(QFile::encodeName(QFileInfo(folder).path()).constData(), &parent) == 0 &&
        own.st_dev != parent.st_dev)
        return true;
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        if (unescapeMountPath(line.split(' ').value(4)) == path)
            return true;
    }
    return false;
}

QString scratchFolder(const QString &parent)
{
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/.quorvane-exchange-probe-XXXXXX"));
    return ::mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
}

// Whether the file system lets the application folder itself move, without
// moving it: renaming it onto a folder that is not empty reaches the file
// system's own rename, which refuses an occupied target (ENOTEMPTY, or EEXIST)
// only after it has accepted the source. Overlayfs refuses a folder of a
// lower layer before that, with EXDEV, as it refuses it in the exchange,
// while folders made beside it (upper layer) move. 0 when it may move,
// else the errno value.
int folderMoveError(const QString &folder, const QString &parent)
{
    const QString occupied = scratchFolder(parent);
    if (occupied.isEmpty())
        return errno;
    const QByteArray target = QFile::encodeName(occupied);
    const QByteArray inner = target + "/.quorvane-exchange-probe";
    const QByteArray source = QFile::encodeName(folder);
    int error = ::mkdir(inner.constData(), 0700) == 0 ? 0 : errno;
    if (error == 0) {
        error = ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
        // A file system that replaced the occupied folder all the same: the
        // application folder lies at the scratch name and goes back.
        if (error == 0 && ::rename(target.constData(), source.constData()) != 0)
            return errno;
        if (error == ENOTEMPTY || error == EEXIST)
            error = 0;
    }
    // rmdir removes only empty folders, so nothing of the application goes.
    ::rmdir(inner.constData());
    ::rmdir(target.constData());
    return error;
}

} // namespace

int FolderExchangeProbe::exchangeFolders(const QString &first, const QString &second)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(first).constData(), AT_FDCWD,
                       QFile::encodeName(second).constData(), RENAME_EXCHANGE) == 0
               ? 0
               : errno;
}

std::optional<QString> FolderExchangeProbe::failure(const QString &applicationDirectory,
                                                    const Exchange &exchange)
{
    const QString folder = QDir::cleanPath(applicationDirectory);
    if (isMountPoint(folder))
        return QStringLiteral("%1 is a mount point of its own (%2)").arg(folder, errorText(EBUSY));
    const QString parent = QFileInfo(folder).path();
    const QString first = scratchFolder(parent);
    const int createError = errno;
    const QString second = first.isEmpty() ? QString() : scratchFolder(parent);
    if (second.isEmpty()) {
        const int error = first.isEmpty() ? createError : errno;
        if (!first.isEmpty())
            ::rmdir(QFile::encodeName(first).constData());
        return QStringLiteral("Cannot create a folder in %1 (%2)").arg(parent, errorText(error));
    }
    const int error = exchange(first, second);
    ::rmdir(QFile::encodeName(first).constData());
    ::rmdir(QFile::encodeName(second).constData());
    if (error != 0)
        return QStringLiteral("The file system of %1 cannot exchange folders in one step (%2)")
            .arg(parent, errorText(error));
    if (const int moveError = folderMoveError(folder, parent))
        return QStringLiteral("The file system of %1 cannot move that folder in one step (%2)")
            .arg(folder, errorText(moveError));
    return std::nullopt;
}
