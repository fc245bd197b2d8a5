#pragma once

#include "live/host_resolver.h"

#include <QByteArray>
#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSize>
#include <QUrl>

#include <memory>

// The process's shared cache of pictures fetched by address: the fetched bytes
// by address, so a picture shown on screen is not downloaded again for a
// notification, and the decoded pictures by address and drawn size.
class NetworkImageCache {
public:
    static NetworkImageCache &instance();

    // The largest picture taken, by its Content-Length and while it arrives.
    static constexpr qint64 maxPictureBytes = 10 * 1024 * 1024;

    // The picture at `url` decoded at `drawn` (PictureDecoder, off the GUI
    // thread); throws when it cannot be fetched or decoded, is larger than
    // maxPictureBytes or PictureDecoder's bounds, or when its address or an
    // address its host resolves to is refused by AddressPolicy: a file:, data:
    // or qrc: address, plain http to another host, this machine or its
    // network is never fetched. The request goes to the resolved address that
    // was checked, carrying the name for the server and for TLS. Redirects are
    // followed only to the same origin.
    QCoro::Task<QImage> image(QUrl url, QSize drawn = {});
    // The size the picture at `url` declares before any scaling (the fetched
    // bytes are shared with image()); throws as image() does.
    QCoro::Task<QSize> sourceSize(QUrl url);
    void clear();
    // Resolves host names from now on (tests give their own table).
    void setResolver(std::unique_ptr<HostResolver> resolver) { m_resolver = std::move(resolver); }

private:
    NetworkImageCache();
    QCoro::Task<QByteArray> pictureBytes(QUrl url);
    QCoro::Task<QByteArray> fetch(QUrl url);

    QNetworkAccessManager m_network;
    std::unique_ptr<HostResolver> m_resolver;
    // Costs are in kilobytes: the fetched size, the decoded size.
    QCache<QUrl, QByteArray> m_bytes;
    QCache<QString, QImage> m_images;
};
