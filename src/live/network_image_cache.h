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

    // The decoded picture at `url`; throws when it cannot be fetched or decoded.
    QCoro::Task<QImage> image(QUrl url);
    void clear() { m_images.clear(); }

private:
    NetworkImageCache();
    QNetworkAccessManager m_network;
    // Cost is the decoded size in kilobytes.
    QCache<QUrl, QImage> m_images;
};
