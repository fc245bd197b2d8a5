#pragma once

#include "live/host_resolver.h"

#include <QByteArray>
#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSize>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <memory>

// The process's shared cache of pictures fetched by address: the fetched bytes
// by address, so a picture shown on screen is not downloaded again for a
// notification, and the decoded pictures by address and drawn size. Both are
// bounded in bytes and let the least recently used go first, so a flood of
// pictures (a notification icon for each of thousands of requests) keeps no
// more than the bounds. A picture larger than a bound is not kept.
class NetworkImageCache {
public:
    static NetworkImageCache &instance();

    // The largest picture taken, by its Content-Length and while it arrives.
    static constexpr qint64 maxPictureBytes = 10 * 1024 * 1024;
    // The decoded pictures kept: about two pages of game pictures and avatars.
    static constexpr qint64 decodedCacheBytes = 8 * 1024 * 1024;
    // The fetched bytes kept.
    static constexpr qint64 fetchedCacheBytes = 4 * 1024 * 1024;
    // The declared sizes of the pictures decoded last, so that a rounded icon
    // needs no second fetch for its corners once its bytes have gone: it asks
    // as soon as its picture is decoded. A flood of notices decodes a picture
    // per sender, and the sizes of senders long done are of use to no one.
    static constexpr int declaredSizesKept = 64;

    // The picture at `url` decoded at `drawn` (PictureDecoder, off the GUI
    // thread); throws when it cannot be fetched or decoded, is larger than
    // maxPictureBytes or PictureDecoder's bounds, or when its address or an
    // address its host resolves to is refused by AddressPolicy: a file:, data:
    // or qrc: address, plain http to another host, this machine or its
    // network is never fetched. The request goes to the resolved address that
    // was checked, carrying the name for the server and for TLS. Redirects are
    // followed only to the same origin.
    // `keepDecoded` false keeps only the fetched bytes: a notification's icon
    // is made once for its notice, and a flood of notices would otherwise
    // fill the decoded cache with pictures no page shows.
    QCoro::Task<QImage> image(QUrl url, QSize drawn = {}, bool keepDecoded = true);
    // The size the picture at `url` declares before any scaling (known from
    // its last decode, else read from the fetched bytes shared with image());
    // throws as image() does.
    QCoro::Task<QSize> sourceSize(QUrl url);
    void clear();
    // What the caches hold now, in bytes (as they count it: whole kilobytes).
    qint64 decodedBytes() const { return qint64(m_images.totalCost()) * 1024; }
    qint64 fetchedBytes() const { return qint64(m_bytes.totalCost()) * 1024; }
    qsizetype declaredSizes() const { return m_declared.size(); }
    // Resolves host names from now on (tests give their own table).
    void setResolver(std::unique_ptr<HostResolver> resolver) { m_resolver = std::move(resolver); }

private:
    // Counts a decode under way for as long as it lives.
    class InFlight {
    public:
        explicit InFlight(NetworkImageCache &cache)
            : m_cache(cache)
        {
            ++m_cache.m_inFlight;
        }
        InFlight(const InFlight &) = delete;
        InFlight &operator=(const InFlight &) = delete;
        ~InFlight();

    private:
        NetworkImageCache &m_cache;
    };

    NetworkImageCache();
    QCoro::Task<QByteArray> pictureBytes(QUrl url);
    QCoro::Task<QByteArray> fetch(QUrl url);
    void trim();

    QNetworkAccessManager m_network;
    std::unique_ptr<HostResolver> m_resolver;
    QThreadPool m_decoders;
    // Costs are in kilobytes: the fetched size, the decoded size.
    QCache<QUrl, QByteArray> m_bytes;
    QCache<QString, QImage> m_images;
    QCache<QUrl, QSize> m_declared;
    int m_inFlight = 0;
    qint64 m_decodedSinceTrim = 0;
    QTimer m_trimming;
};
