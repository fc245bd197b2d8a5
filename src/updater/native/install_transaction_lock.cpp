/*
 * Opens or creates the lock file and blocks in flock until the exclusive lock is held; closing the
 * descriptor in the destructor releases it.
 */
#include "updater/native/install_transaction_lock.h"

#include "updater/core/errors/update_file_system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstallTransactionLock::InstallTransactionLock(const QString &recordPath)
{
    const QString path = lockPath(recordPath);
    QDir().mkpath(QFileInfo(path).path());
    // With O_CLOEXEC a program started meanwhile does not inherit the descriptor, which would keep
    // the lock held after this object is gone.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot open the install transaction lock"),
                                               path);
    int result = 0;
    do {
        result = ::flock(m_fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Built before the close, which may change errno.
        const UpdateFileSystemError error =
            UpdateFileSystemError::fromErrno(QStringLiteral("Cannot lock the install transaction"), path);
        ::close(m_fd);
        throw error;
    }
}

InstallTransactionLock::~InstallTransactionLock()
{
    ::close(m_fd);
}
