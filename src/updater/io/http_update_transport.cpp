/*
 * Downloads an address into a partial file and moves it into place once an attempt has succeeded.
 * The outer coroutine owns the retry loop and the final clean-up; the inner one performs a single
 * request and reports each failure as an exception that says whether a retry makes sense. Within
 * an attempt, reply signals wake the coroutine through the activity object, while one watchdog
 * timer guards first the wait for a status and then the pauses in the body.
 */
#include "updater/io/http_update_transport.h"

#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_unsupported_error.h"
#include "updater/io/download_activity.h"
#include "updater/io/update_download_size_limit_error.h"
#include "updater/io/update_http_error.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {

// The coroutine suspends on the timer, so the event loop keeps running between attempts.
QCoro::Task<> waitWithTimer(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

QString uriText(const QUrl &uri)
{
    return uri.toString(QUrl::FullyEncoded);
}

// Aborting stops a transfer that an exception left unfinished; the deletion is left to the event
// loop, as the reply may still be delivering a signal.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        reply->abort();
        reply->deleteLater();
    }
};

} // namespace

HttpUpdateTransport::HttpUpdateTransport()
    : HttpUpdateTransport(UpdateRetryPolicy(), Timeouts(), Delay())
{
}

HttpUpdateTransport::HttpUpdateTransport(UpdateRetryPolicy policy, Timeouts timeouts, Delay delay)
    : m_network(std::make_unique<QNetworkAccessManager>())
    , m_policy(std::move(policy))
    , m_timeouts(timeouts)
    , m_delay(delay ? std::move(delay) : Delay(waitWithTimer))
{
}

HttpUpdateTransport::~HttpUpdateTransport() = default;

QCoro::Task<> HttpUpdateTransport::downloadBounded(QUrl uri, QString destination, qint64 maximumBytes,
                                                   DownloadProgress onProgress)
{
    checkCap(maximumBytes);
    if (uri.scheme() != QLatin1String("http") && uri.scheme() != QLatin1String("https"))
        throw UpdateUnsupportedError(QStringLiteral("HTTP transport cannot fetch %1.").arg(uri.scheme()));
    prepareDirectory(destination);
    const QString partial = partialPath(destination);
    for (int attempt = 1;; ++attempt) {
        // The exception is stored because a coroutine cannot co_await inside a catch handler, and
        // the delay before the next attempt needs that.
        std::exception_ptr failure;
        bool retry = false;
        try {
            // Removes what a failed attempt left behind, since each attempt writes the file from
            // its beginning.
            QFile::remove(partial);
            co_await downloadOnce(uri, partial, maximumBytes, onProgress);
            moveIntoPlace(partial, destination);
            co_return;
        } catch (const UpdateHttpError &error) {
            failure = std::current_exception();
            // With maxAttempts at 3, failures of attempts 1 and 2 may be retried, while a failure
            // of attempt 3 is final.
            retry = error.retryable() && attempt < m_policy.maxAttempts;
        } catch (...) {
            // Other exceptions, such as a size limit or a file error, leave retry false and end
            // the download at once.
            failure = std::current_exception();
        }
        if (!retry) {
            cleanUpAfterFailure(destination, failure);
            std::rethrow_exception(failure);
        }
        const std::chrono::milliseconds wait = m_policy.delayAfter(attempt);
        co_await m_delay(wait);
    }
}

QCoro::Task<> HttpUpdateTransport::downloadOnce(QUrl uri, QString partial, qint64 maximumBytes,
                                                DownloadProgress onProgress)
{
    QNetworkRequest request(uri);
    // Redirects are followed, but not from "https" to "http".
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_network->get(request));
    // Limits what the reply holds in memory: when the buffer is full, Qt stops reading from the
    // network until the loop below takes data out.
    reply->setReadBufferSize(chunkSize);
    // Deleted later: the last notice resumes this coroutine from inside the activity's slot.
    std::unique_ptr<DownloadActivity, void (*)(DownloadActivity *)> activity(
        new DownloadActivity, [](DownloadActivity *a) { a->deleteLater(); });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, activity.get(), &DownloadActivity::notify,
                     Qt::QueuedConnection);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, activity.get(), &DownloadActivity::notify,
                     Qt::QueuedConnection);
    QObject::connect(reply.get(), &QNetworkReply::finished, activity.get(), &DownloadActivity::notify,
                     Qt::QueuedConnection);
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The abort finishes the reply, which sends a notice and wakes the loops below. The flag is
    // what later separates this abort from other network errors. With the reply as context, the
    // handler cannot run once the reply is gone.
    QObject::connect(&watchdog, &QTimer::timeout, reply.get(), [&timedOut, raw = reply.get()] {
        timedOut = true;
        raw->abort();
    });
    watchdog.start(m_timeouts.connect);

    const auto statusOf = [&reply]() { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); };
    // A notice does not say what happened, so the condition is tested again after each one. The
    // loop ends with a status or with a reply that finished without one.
    while (!statusOf().isValid() && !reply->isFinished())
        co_await activity->next();
    if (!statusOf().isValid()) {
        // Tested first, because an aborted reply also carries a general error text that would hide
        // the time-out.
        if (timedOut)
            throw UpdateHttpError(QStringLiteral("Timed out connecting to %1.").arg(uriText(uri)), uri, true);
        throw UpdateHttpError(
            QStringLiteral("Failed to download %1: %2").arg(uriText(uri), reply->errorString()), uri, true);
    }
    const int status = statusOf().toInt();
    // Only the status codes listed in the policy are worth another attempt; the rest fail for
    // good.
    if (status < 200 || status > 299) {
        throw UpdateHttpError(QStringLiteral("Failed to download %1: HTTP %2").arg(uriText(uri)).arg(status),
                              uri, m_policy.retryableStatusCodes.contains(status), status);
    }
    // No byte range was requested, so a partial answer cannot be taken as the whole file.
    if (status == 206) {
        throw UpdateHttpError(QStringLiteral("Unexpected partial content for %1: HTTP 206").arg(uriText(uri)),
                              uri, false, status);
    }
    std::optional<qint64> declared;
    const QVariant lengthHeader = reply->header(QNetworkRequest::ContentLengthHeader);
    if (lengthHeader.isValid())
        declared = lengthHeader.toLongLong();
    // An announced size above the cap fails before the file is created or any of the body is
    // written.
    if (declared && *declared > maximumBytes)
        throw UpdateDownloadSizeLimitError(uri, maximumBytes, *declared);

    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateFileSystemError(QStringLiteral("Cannot create file: ") + file.errorString(), partial);
    qint64 received = 0;
    // Restarting the timer replaces the connect limit with the idle limit; from here each chunk
    // read starts the period anew, so a slow but steady download does not time out.
    watchdog.start(m_timeouts.idle);
    while (true) {
        // Buffered data is taken before the finished state is tested, because a finished reply can
        // still hold unread bytes.
        if (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(chunkSize);
            // Needed even when a length was announced, as the header may be missing or wrong. With
            // a cap of 100 and 90 bytes received, a chunk of 20 fails with 110 and is not written.
            if (received + chunk.size() > maximumBytes)
                throw UpdateDownloadSizeLimitError(uri, maximumBytes, received + chunk.size());
            if (file.write(chunk) != chunk.size())
                throw UpdateFileSystemError(QStringLiteral("Cannot write file: ") + file.errorString(),
                                            partial);
            received += chunk.size();
            watchdog.start(m_timeouts.idle);
            if (onProgress)
                onProgress(received, declared);
            continue;
        }
        if (reply->isFinished())
            break;
        co_await activity->next();
    }
    // The loop also ends when the watchdog aborts, so reaching this point does not yet mean
    // success; the time-out is again tested before the general error.
    if (timedOut)
        throw UpdateHttpError(QStringLiteral("Download from %1 stalled.").arg(uriText(uri)), uri, true,
                              status);
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateHttpError(
            QStringLiteral("Failed to download %1: %2").arg(uriText(uri), reply->errorString()), uri, true,
            status);
    // Catches a body that ended without a network error but with the wrong length, for example 700
    // of 1000 bytes. Without a declared length this check is skipped.
    if (declared && received != *declared)
        throw UpdateHttpError(QStringLiteral("Download from %1 ended after %2 of %3 bytes.")
                                  .arg(uriText(uri))
                                  .arg(received)
                                  .arg(*declared),
                              uri, true, status);
    // The file closes when this coroutine ends, before the caller moves it into place.
    if (!file.flush())
        throw UpdateFileSystemError(QStringLiteral("Cannot write file: ") + file.errorString(), partial);
}
