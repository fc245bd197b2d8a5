/*
 * Hands each download to the transport for its URL's scheme and waits for it, so that transport's
 * failures reach the caller unchanged.
 */
#include "updater/io/composite_update_transport.h"

#include "updater/core/errors/update_unsupported_error.h"

CompositeUpdateTransport::CompositeUpdateTransport(std::unique_ptr<HttpUpdateTransport> http)
    : m_http(std::move(http))
{
}

QCoro::Task<> CompositeUpdateTransport::downloadBounded(QUrl uri, QString destination, qint64 maximumBytes,
                                                        DownloadProgress onProgress)
{
    const QString scheme = uri.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        co_await m_http->downloadBounded(uri, destination, maximumBytes, onProgress);
    else if (scheme == QLatin1String("file"))
        co_await m_file.downloadBounded(uri, destination, maximumBytes, onProgress);
    else
        throw UpdateUnsupportedError(QStringLiteral("Unsupported update URL scheme: ") + scheme);
}
