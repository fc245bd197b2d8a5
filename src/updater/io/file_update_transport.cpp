/*
 * Copies a local file to a destination through a partial file, so the destination receives its
 * content only after the whole copy succeeded. The coroutine checks the request and the source's
 * size first, then hands the byte loop to a background task and waits for it. Exceptions from that
 * task surface at the wait and lead to the clean-up. Progress travels the other way, as queued
 * calls to the application's thread.
 */
#include "updater/io/file_update_transport.h"

#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_unsupported_error.h"
#include "updater/io/background_work.h"
#include "updater/io/update_download_size_limit_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// Copies `source` into `partial`, posting progress to the application's thread.
void copyBounded(const QUrl &uri, const QString &source, const QString &partial, qint64 maximumBytes,
                 const DownloadProgress &onProgress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw UpdateFileSystemError(QStringLiteral("Cannot open file: ") + in.errorString(), source);
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateFileSystemError(QStringLiteral("Cannot create file: ") + out.errorString(), partial);
    const qint64 total = in.size();
    qint64 copied = 0;
    while (true) {
        const QByteArray chunk = in.read(BoundedUpdateTransport::chunkSize);
        // An empty chunk means either the end of the file or a read error; the check after the
        // loop tells them apart.
        if (chunk.isEmpty())
            break;
        // Checked before writing, so the partial file never exceeds the cap even if the source
        // grew after its size was read. With a cap of 10 and 8 bytes copied, a chunk of 4 fails
        // and reports 12.
        if (copied + chunk.size() > maximumBytes)
            throw UpdateDownloadSizeLimitError(uri, maximumBytes, copied + chunk.size());
        if (out.write(chunk) != chunk.size())
            throw UpdateFileSystemError(QStringLiteral("Cannot write file: ") + out.errorString(), partial);
        copied += chunk.size();
        if (onProgress) {
            // The values are captured by copy, because the queued call may run after this function
            // has returned.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [onProgress, copied, total] { onProgress(copied, total); },
                Qt::QueuedConnection);
        }
    }
    if (in.error() != QFileDevice::NoError)
        throw UpdateFileSystemError(QStringLiteral("Cannot read file: ") + in.errorString(), source);
    // Buffered bytes may fail only here, for instance on a full disk, so success is not reported
    // before the flush.
    if (!out.flush())
        throw UpdateFileSystemError(QStringLiteral("Cannot write file: ") + out.errorString(), partial);
}

} // namespace

QCoro::Task<> FileUpdateTransport::downloadBounded(QUrl uri, QString destination, qint64 maximumBytes,
                                                   DownloadProgress onProgress)
{
    checkCap(maximumBytes);
    if (uri.scheme() != QLatin1String("file"))
        throw UpdateUnsupportedError(QStringLiteral("File transport cannot fetch %1.").arg(uri.scheme()));
    const QString source = uri.path();
    const QFileInfo info(source);
    if (!info.exists() || !info.isFile())
        throw UpdateFileSystemError(QStringLiteral("Update file not found"), source);
    const QString partial = partialPath(destination);
    // A source already known to be too large fails before any copying, and a file left at the
    // destination by an earlier download is removed too.
    if (info.size() > maximumBytes) {
        QFile::remove(destination);
        QFile::remove(partial);
        throw UpdateDownloadSizeLimitError(uri, maximumBytes, info.size());
    }
    prepareDirectory(destination);
    QFile::remove(partial);
    try {
        // Everything is captured by value, so the work on the other thread shares no locals with
        // this coroutine.
        std::function<void()> work = [uri, source, partial, maximumBytes, onProgress] {
            copyBounded(uri, source, partial, maximumBytes, onProgress);
        };
        co_await runInBackground(std::move(work));
        // Reached only after the copy returned, when both files are closed.
        moveIntoPlace(partial, destination);
    } catch (...) {
        cleanUpAfterFailure(destination, std::current_exception());
        throw;
    }
}
