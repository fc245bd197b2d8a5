/*
 * Judges a path by walking from the file up to the root and returning the first reason against it
 * as text. refusal() checks the file itself, then hands the folders above it to folderRefusal one
 * by one; isTrusted only asks whether the text came back empty.
 */
#include "lan/trusted_file_check.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool ownedByTrusted(const struct stat &info, uid_t owner)
{
    return info.st_uid == owner || info.st_uid == 0;
}

bool othersCanWrite(const struct stat &info)
{
    // Group write counts as well: mode 0664 is refused, 0644 passes.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

QString folderRefusal(const QString &folder, uid_t owner)
{
    struct stat info {};
    // lstat does not follow links, so a folder reached through a symbolic link is refused.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (!ownedByTrusted(info, owner))
        return QStringLiteral("%1 belongs to user %2").arg(folder).arg(info.st_uid);
    // In a sticky folder other users cannot rename or delete entries they do not own, so root's
    // 1777 passes; the same mode under another owner is refused.
    const bool stickyRootFolder = info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0;
    if (othersCanWrite(info) && !stickyRootFolder)
        return QStringLiteral("%1 is writable by other users").arg(folder);
    return {};
}

} // namespace

bool TrustedFileCheck::isTrusted(const QString &path, uid_t owner)
{
    return refusal(path, owner).isEmpty();
}

QString TrustedFileCheck::refusal(const QString &path, uid_t owner)
{
    if (!QFileInfo(path).isAbsolute())
        return QStringLiteral("%1 is not an absolute path").arg(path);
    const QString cleaned = QDir::cleanPath(path);
    struct stat info {};
    if (::lstat(QFile::encodeName(cleaned).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(cleaned);
    if (!ownedByTrusted(info, owner))
        return QStringLiteral("%1 belongs to user %2").arg(cleaned).arg(info.st_uid);
    if (othersCanWrite(info))
        return QStringLiteral("%1 is writable by other users").arg(cleaned);
    // The path is absolute and cleaned, so the walk ends at the root, which is checked too:
    // /opt/a/b checks /opt/a, /opt and /.
    for (QString folder = QFileInfo(cleaned).path();; folder = QFileInfo(folder).path()) {
        if (const QString reason = folderRefusal(folder, owner); !reason.isEmpty())
            return reason;
        if (folder == QStringLiteral("/"))
            break;
    }
    return {};
}
