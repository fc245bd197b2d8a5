#include "live/network_image_cache.h"

#include "api/live_log.h"
#include "core/address_policy.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "live/picture_decoder.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <malloc.h>
#include <memory>

namespace {

// Decodes wait for each other in PictureDecoder's budget, so they run on
// threads of their own, never holding those of the global pool.
constexpr int decodeThreads = 4;
constexpr qint64 trimAfterBytes = 16 * 1024 * 1024;
// How long after a flood's last picture the heaps are trimmed: the askers
// drop theirs, and the event loop deletes what waited for a decode, first.
constexpr int trimDelayMs = 1000;
constexpr int maxRedirects = 5;
constexpr int transferTimeoutMs = 15000;
// How much of a picture the transport holds before it is taken.
constexpr qint64 replyBufferBytes = 256 * 1024;

// Takes a picture's bytes as they arrive and aborts the reply once they (or
// its Content-Length) pass the bound.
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
        // A read makes room for all it is allowed to take; asking for no more
        // than has arrived keeps the picture's bytes as large as they are.
        const qint64 room = NetworkImageCache::maxPictureBytes + 1 - m_bytes.size();
        m_bytes += m_reply->read(std::min(room, m_reply->bytesAvailable()));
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

int kilobytes(qsizetype bytes)
{
    return int(std::max<qsizetype>(1, (bytes + 1023) / 1024));
}

QString imageKey(const QUrl &url, QSize drawn)
{
    return QStringLiteral("%1x%2 ").arg(drawn.width()).arg(drawn.height()) + url.toString(QUrl::FullyEncoded);
}

// The one address the picture is fetched from: every address the name stands
// for must be allowed (a name that also points inside the network is refused
// whole), IPv4 before IPv6.
QHostAddress destination(const QUrl &url, const QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty())
        throw Exception(
            QStringLiteral("picture %1 is not loaded: its host could not be resolved").arg(url.toString()));
    std::optional<QHostAddress> chosen;
    for (const QHostAddress &address : addresses) {
        if (!AddressPolicy::isPictureDestination(url, address.toString()))
            throw Exception(
                QStringLiteral("picture %1 is not loaded: its host resolves to %2, an address of this "
                               "machine or its network")
                    .arg(url.toString(), address.toString()));
        if (!chosen || (address.protocol() == QAbstractSocket::IPv4Protocol &&
                        chosen->protocol() != QAbstractSocket::IPv4Protocol))
            chosen = address;
    }
    return *chosen;
}

// A request to `address` for the picture named by `url`: the server hears the
// name in the Host header, and TLS sends it and checks the certificate for it.
QNetworkRequest requestTo(const QUrl &url, const QHostAddress &address)
{
    QUrl direct = url;
    direct.setHost(address.toString());
    QNetworkRequest request(direct);
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    request.setRawHeader("Host", host);
    request.setPeerVerifyName(url.host());
    // HTTP/2 names the server from the address it was given, not the Host header.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// The decoded picture comes back beside the future, not in it: a finished
// future lives on in QCoro's watcher until the event loop deletes it, and in a
// flood of thousands of decodes each picture would stay until the last ended.
QCoro::Task<PictureDecoder::Outcome> decodeElsewhere(QThreadPool &pool, QByteArray bytes, QSize drawn)
{
    auto outcome = std::make_shared<PictureDecoder::Outcome>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> finished = promise->future();
    promise->start();
    pool.start([promise, outcome, bytes = std::move(bytes), drawn] {
        *outcome = PictureDecoder::decode(bytes, drawn);
        promise->finish();
    });
    co_await finished;
    co_return std::move(*outcome);
}

} // namespace

NetworkImageCache &NetworkImageCache::instance()
{
    static NetworkImageCache cache;
    return cache;
}

NetworkImageCache::NetworkImageCache()
    : m_resolver(std::make_unique<HostResolver>())
    , m_bytes(int(fetchedCacheBytes / 1024))
    , m_images(int(decodedCacheBytes / 1024))
    , m_declared(declaredSizesKept)
{
    // Made first, the budget outlives the threads that decode within it.
    PictureDecoder::sharedBudget();
    m_decoders.setMaxThreadCount(decodeThreads);
    m_trimming.setSingleShot(true);
    m_trimming.setInterval(trimDelayMs);
    QObject::connect(&m_trimming, &QTimer::timeout, [this] { trim(); });
}

NetworkImageCache::InFlight::~InFlight()
{
    if (--m_cache.m_inFlight == 0 && m_cache.m_decodedSinceTrim >= trimAfterBytes)
        m_cache.m_trimming.start();
}

void NetworkImageCache::trim()
{
    if (m_inFlight > 0)
        return;
    // The pictures of a flood have gone through and those who asked have let
    // them go; what they left in the heaps goes back to the system.
    m_decodedSinceTrim = 0;
    malloc_trim(0);
}

void NetworkImageCache::clear()
{
    m_bytes.clear();
    m_images.clear();
    m_declared.clear();
}

namespace {

void checkPictureAddress(const QUrl &url)
{
    if (!AddressPolicy::isPictureAddress(url))
        throw Exception(
            QStringLiteral("picture %1 is not loaded: only https addresses outside this machine and "
                           "its network (and loopback ones while the service runs on loopback) are")
                .arg(url.toString()));
}

} // namespace

QCoro::Task<QImage> NetworkImageCache::image(QUrl url, QSize drawn, bool keepDecoded)
{
    checkPictureAddress(url);
    const QString key = imageKey(url, drawn);
    if (const QImage *cached = m_images.object(key))
        co_return *cached;
    const InFlight counted(*this);
    const QByteArray bytes = co_await pictureBytes(url);
    const PictureDecoder::Outcome decoded = co_await decodeElsewhere(m_decoders, bytes, drawn);
    if (decoded.declared.isValid())
        m_declared.insert(url, new QSize(decoded.declared));
    if (!decoded.error.isEmpty()) {
        // Nothing of a picture that is not shown stays.
        m_bytes.remove(url);
        const QString message =
            QStringLiteral("picture %1 is not shown: %2").arg(url.toString(), decoded.error);
        DebugOutput::write(liveLog(), message, QtWarningMsg);
        throw Exception(message);
    }
    m_decodedSinceTrim += decoded.image.sizeInBytes();
    if (keepDecoded)
        m_images.insert(key, new QImage(decoded.image), kilobytes(decoded.image.sizeInBytes()));
    co_return decoded.image;
}

QCoro::Task<QSize> NetworkImageCache::sourceSize(QUrl url)
{
    checkPictureAddress(url);
    if (const QSize *known = m_declared.object(url))
        co_return *known;
    const QSize declared = PictureDecoder::declaredSize(co_await pictureBytes(url));
    if (!declared.isValid() || declared.isEmpty())
        throw Exception(QStringLiteral("picture %1 declares no size").arg(url.toString()));
    co_return declared;
}

QCoro::Task<QByteArray> NetworkImageCache::pictureBytes(QUrl url)
{
    if (const QByteArray *cached = m_bytes.object(url))
        co_return *cached;
    const QByteArray bytes = co_await fetch(url);
    m_bytes.insert(url, new QByteArray(bytes), kilobytes(bytes.size()));
    co_return bytes;
}

QCoro::Task<QByteArray> NetworkImageCache::fetch(QUrl url)
{
    const QUrl named = url;
    for (int redirects = 0;; ++redirects) {
        const QHostAddress address = destination(url, co_await m_resolver->addresses(url.host()));
        std::unique_ptr<QNetworkReply> reply(m_network.get(requestTo(url, address)));
        PictureReading reading(reply.get());
        if (!reply->isFinished())
            co_await qCoro(reply.get()).waitForFinished();
        if (reading.tooLarge())
            throw Exception(QStringLiteral("picture %1 is larger than %2 bytes and was refused")
                                .arg(url.toString())
                                .arg(maxPictureBytes));
        if (reply->error() != QNetworkReply::NoError)
            throw Exception(QStringLiteral("picture %1 could not be fetched: %2")
                                .arg(url.toString(), reply->errorString()));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (target.isValid() && status >= 300 && status <= 399) {
            const QUrl next = url.resolved(target.toUrl());
            if (redirects == maxRedirects || !AddressPolicy::isSameOrigin(named, next))
                throw Exception(QStringLiteral("picture %1 redirects to %2, which is not followed")
                                    .arg(url.toString(), next.toString()));
            url = next;
            continue;
        }
        if (status != 0 && (status < 200 || status > 299))
            throw Exception(
                QStringLiteral("picture %1 answered with status %2").arg(url.toString()).arg(status));
        co_return reading.bytes();
    }
}
