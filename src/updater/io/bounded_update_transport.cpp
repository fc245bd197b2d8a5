/*
 * Holds the steps the transports share around a download: checking the cap, creating the folder,
 * renaming the finished partial file and tidying up after a failure.
 */
#include "updater/io/bounded_update_transport.h"

#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/io/update_download_size_limit_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

void BoundedUpdateTransport::checkCap(qint64 maximumBytes)
{
    // Zero is a valid cap.
    if (maximumBytes < 0)
        throw UpdateArgumentError(QStringLiteral("maximumBytes"),
                                  QStringLiteral("must not be negative: %1").arg(maximumBytes));
}

void BoundedUpdateTransport::prepareDirectory(const QString &destination)
{
    const QString directory = QFileInfo(destination).absolutePath();
    if (!QDir().mkpath(directory))
        throw UpdateFileSystemError(QStringLiteral("Cannot create directory"), directory);
}

void BoundedUpdateTransport::moveIntoPlace(const QString &partial, const QString &destination)
{
    // QFile::rename refuses an existing destination, whereas std::rename replaces it on POSIX
    // systems.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) != 0)
        throw UpdateFileSystemError(QStringLiteral("Cannot rename downloaded file (OS Error: %1)")
                                        .arg(QString::fromLocal8Bit(std::strerror(errno))),
                                    partial);
}

void BoundedUpdateTransport::cleanUpAfterFailure(const QString &destination,
                                                 const std::exception_ptr &failure)
{
    // The partial file goes after any failure. The rethrow only sorts the failure by kind and ends
    // in the handlers here: a body over the cap also costs the destination, while other failures
    // leave an earlier file there untouched.
    QFile::remove(partialPath(destination));
    try {
        std::rethrow_exception(failure);
    } catch (const UpdateDownloadSizeLimitError &) {
        QFile::remove(destination);
    } catch (...) {
    }
}
