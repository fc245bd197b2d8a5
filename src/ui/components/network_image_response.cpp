#include "ui/components/network_image_response.h"

#include "ui/components/network_image_fetch.h"
#include "ui/components/round_picture.h"

#include <QCoreApplication>
#include <QQuickTextureFactory>

NetworkImageResponse::NetworkImageResponse(QUrl url, QSize requestedSize, bool round)
    : m_round(round)
{
    auto *fetch = new NetworkImageFetch(std::move(url), requestedSize);
    fetch->moveToThread(QCoreApplication::instance()->thread());
    connect(fetch, &NetworkImageFetch::done, this, &NetworkImageResponse::finish);
    QMetaObject::invokeMethod(fetch, &NetworkImageFetch::start, Qt::QueuedConnection);
}

QQuickTextureFactory *NetworkImageResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}

void NetworkImageResponse::finish(const QImage &image, const QString &error)
{
    m_image = m_round ? RoundPicture::cut(image) : image;
    m_error = error;
    emit finished();
}
