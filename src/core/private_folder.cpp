/*
 * Creates the folder first and inspects it afterwards, so a new folder and an existing one pass
 * the same checks. The first failed step writes its reason to `error`, which must not be null, and
 * ends the call.
 */
#include "core/private_folder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so call it before another system call can overwrite it.
QString systemError(const QString &what, const QString &path)
{
    return what + QLatin1Char(' ') + path + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool PrivateFolder::ensure(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = systemError(QStringLiteral("cannot create"), path);
        return false;
    }
    struct stat info {};
    // lstat describes a link itself; stat would follow it and let a link to a folder pass.
    if (::lstat(native.constData(), &info) != 0) {
        *error = systemError(QStringLiteral("cannot inspect"), path);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *error = path + QStringLiteral(" is not a folder");
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *error = path + QStringLiteral(" belongs to another user");
        return false;
    }
    // The mask includes the setuid, setgid and sticky bits, so 0755 and 02700 both become 0700.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        *error = systemError(QStringLiteral("cannot make private"), path);
        return false;
    }
    return true;
}
