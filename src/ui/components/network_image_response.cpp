/*
 * Runs one fetch on the application's thread and keeps its result for the image loader. Either
 * constructor ends in finish(), which stores the picture and the error before it announces the
 * end.
 */
#include "ui/components/network_image_response.h"

#include "ui/components/network_image_fetch.h"

#include <QCoreApplication>
#include <QQuickTextureFactory>

NetworkImageResponse::NetworkImageResponse(QUrl url, QSize requestedSize, Shape shape)
    : m_shape(std::move(shape))
{
    auto *fetch = new NetworkImageFetch(std::move(url), requestedSize);
    // Moved and connected before start() is queued, so the fetch begins on the right thread and
    // its done() finds this listener.
    fetch->moveToThread(QCoreApplication::instance()->thread());
    connect(fetch, &NetworkImageFetch::done, this, &NetworkImageResponse::finish);
    QMetaObject::invokeMethod(fetch, &NetworkImageFetch::start, Qt::QueuedConnection);
}

NetworkImageResponse::NetworkImageResponse(const QString &error)
{
    QMetaObject::invokeMethod(
        this, [this, error] { finish({}, error); }, Qt::QueuedConnection);
}

QQuickTextureFactory *NetworkImageResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}

void NetworkImageResponse::finish(const QImage &image, const QString &error)
{
    m_image = m_shape && !image.isNull() ? m_shape(image) : image;
    m_error = error;
    emit finished();
}
