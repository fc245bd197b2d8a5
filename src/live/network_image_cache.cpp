#include "live/network_image_cache.h"

#include "core/failures.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>

namespace {
constexpr int cacheKilobytes = 64 * 1024;
}

NetworkImageCache &NetworkImageCache::instance()
{
    static NetworkImageCache cache;
    return cache;
}

NetworkImageCache::NetworkImageCache() : m_images(cacheKilobytes) {}

QCoro::Task<QImage> NetworkImageCache::image(QUrl url)
{
    if (const QImage *cached = m_images.object(url))
        co_return *cached;
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    std::unique_ptr<QNetworkReply> reply(co_await m_network.get(request));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        throw Exception(QStringLiteral("picture %1 could not be fetched: %2").arg(url.toString(), reply->errorString()));
    if (status != 0 && (status < 200 || status > 299))
        throw Exception(QStringLiteral("picture %1 answered with status %2").arg(url.toString()).arg(status));
    QImage picture;
    if (!picture.loadFromData(reply->readAll()))
        throw Exception(QStringLiteral("picture %1 could not be decoded").arg(url.toString()));
    m_images.insert(url, new QImage(picture), int(std::max<qsizetype>(1, picture.sizeInBytes() / 1024)));
    co_return picture;
}
