#pragma once

#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QNetworkAccessManager>
#include <QUrl>

// The process's shared cache of pictures fetched by address, so a picture shown
// on screen is not downloaded again for a notification.
class NetworkImageCache {
public:
    static NetworkImageCache &instance();

    // The largest picture taken, by its Content-Length and while it arrives.
    static constexpr qint64 maxPictureBytes = 10 * 1024 * 1024;

    // The decoded picture at `url`; throws when it cannot be fetched or
    // decoded, is larger than maxPictureBytes, or is no picture address of
    // AddressPolicy: a file:, data: or qrc: address, plain http to another
    // host, or this machine's loopback while the service runs elsewhere is
    // never fetched.
    QCoro::Task<QImage> image(QUrl url);
    void clear() { m_images.clear(); }

private:
    NetworkImageCache();
    QNetworkAccessManager m_network;
    // Cost is the decoded size in kilobytes.
    QCache<QUrl, QImage> m_images;
};
