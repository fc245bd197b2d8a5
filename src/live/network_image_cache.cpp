#include "live/network_image_cache.h"

#include "core/address_policy.h"
#include "core/failures.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>

namespace {

constexpr int cacheKilobytes = 64 * 1024;
constexpr int transferTimeoutMs = 15000;
// How much of a picture the transport holds before it is taken.
constexpr qint64 replyBufferBytes = 256 * 1024;

// Takes a picture's bytes as they arrive and aborts the reply once they (or
// its Content-Length) pass the bound, or when it is redirected to an address
// the client does not fetch pictures from.
class PictureReading : public QObject {
public:
    explicit PictureReading(QNetworkReply *reply)
        : m_reply(reply)
    {
        reply->setReadBufferSize(replyBufferBytes);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > NetworkImageCache::maxPictureBytes)
                refuse();
        });
        connect(reply, &QNetworkReply::readyRead, this, &PictureReading::take);
        connect(reply, &QNetworkReply::redirected, this, [this](const QUrl &target) {
            if (AddressPolicy::isPictureAddress(target))
                emit m_reply->redirectAllowed();
            else
                m_reply->abort();
        });
    }

    bool tooLarge() const { return m_tooLarge; }

    QByteArray bytes()
    {
        take();
        return m_bytes;
    }

private:
    void take()
    {
        if (m_tooLarge)
            return;
        m_bytes += m_reply->read(NetworkImageCache::maxPictureBytes + 1 - m_bytes.size());
        if (m_bytes.size() > NetworkImageCache::maxPictureBytes)
            refuse();
    }

    void refuse()
    {
        m_tooLarge = true;
        m_bytes.clear();
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    QByteArray m_bytes;
    bool m_tooLarge = false;
};

} // namespace

NetworkImageCache &NetworkImageCache::instance()
{
    static NetworkImageCache cache;
    return cache;
}

NetworkImageCache::NetworkImageCache()
    : m_images(cacheKilobytes)
{
}

QCoro::Task<QImage> NetworkImageCache::image(QUrl url)
{
    if (!AddressPolicy::isPictureAddress(url))
        throw Exception(QStringLiteral("picture %1 is not loaded: only https addresses (and loopback ones "
                                       "while the service runs on loopback) are")
                            .arg(url.toString()));
    if (const QImage *cached = m_images.object(url))
        co_return *cached;
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    PictureReading reading(reply.get());
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    if (reading.tooLarge())
        throw Exception(QStringLiteral("picture %1 is larger than %2 bytes and was refused")
                            .arg(url.toString())
                            .arg(maxPictureBytes));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        throw Exception(
            QStringLiteral("picture %1 could not be fetched: %2").arg(url.toString(), reply->errorString()));
    if (status != 0 && (status < 200 || status > 299))
        throw Exception(QStringLiteral("picture %1 answered with status %2").arg(url.toString()).arg(status));
    QImage picture;
    if (!picture.loadFromData(reading.bytes()))
        throw Exception(QStringLiteral("picture %1 could not be decoded").arg(url.toString()));
    m_images.insert(url, new QImage(picture), int(std::max<qsizetype>(1, picture.sizeInBytes() / 1024)));
    co_return picture;
}
