#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>
#include <functional>
#include <optional>

// Receives the bytes written so far and the expected total, when known.
using DownloadProgress = std::function<void(qint64 received, std::optional<qint64> total)>;

// Fetches one resource into a file under a byte cap. The body goes to the
// destination's path with ".part" appended and replaces the destination
// only once complete, so the destination never holds a truncated or
// oversized body. After a failure no partial file remains.
class BoundedUpdateTransport {
public:
    virtual ~BoundedUpdateTransport() = default;
    // The transport must outlive the returned task.
    virtual QCoro::Task<> downloadBounded(QUrl uri, QString destination, qint64 maximumBytes,
                                          DownloadProgress onProgress = {}) = 0;

    static QString partialPath(const QString &destination) { return destination + QStringLiteral(".part"); }
    // A download is copied in pieces of this size, so an artifact never sits in memory whole.
    static constexpr qint64 chunkSize = 64 * 1024;

protected:
    // Fails with an argument error for a negative cap.
    static void checkCap(qint64 maximumBytes);
    // Creates the destination's directory with its ancestors.
    static void prepareDirectory(const QString &destination);
    // Moves a complete partial file over the destination in one rename.
    static void moveIntoPlace(const QString &partial, const QString &destination);
    // Removes the partial file and, after a cap failure, the destination.
    static void cleanUpAfterFailure(const QString &destination, const std::exception_ptr &failure);
};
