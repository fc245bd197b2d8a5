#include "ui/components/network_image_provider.h"

#include "ui/components/network_image_response.h"

#include <QQmlEngine>

void NetworkImageProvider::install(QQmlEngine &engine)
{
    engine.addImageProvider(QLatin1String(providerId), new NetworkImageProvider);
    engine.addImageProvider(QLatin1String(roundProviderId), new NetworkImageProvider(true));
}

QQuickImageResponse *NetworkImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    return new NetworkImageResponse(QUrl(QUrl::fromPercentEncoding(id.toUtf8())), requestedSize, m_round);
}
