/*
 * Turns an image id into a response according to the shape its provider was built with: the
 * picture as it is, cut to a disc, or cut to a rounded frame. One class serves the three
 * registered providers, which differ only in m_shape.
 */
#include "ui/components/network_image_provider.h"

#include "ui/components/framed_picture.h"
#include "ui/components/network_image_response.h"
#include "ui/components/round_picture.h"

#include <QQmlEngine>
#include <QRegularExpression>

void NetworkImageProvider::install(QQmlEngine &engine)
{
    engine.addImageProvider(QLatin1String(providerId), new NetworkImageProvider);
    engine.addImageProvider(QLatin1String(roundProviderId), new NetworkImageProvider(Shape::disc));
    engine.addImageProvider(QLatin1String(frameProviderId), new NetworkImageProvider(Shape::frame));
}

QQuickImageResponse *NetworkImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    // Handled first because a framed id starts with its own size and radius, so requestedSize
    // plays no part in it.
    if (m_shape == Shape::frame)
        return framedResponse(id);
    const QUrl url(QUrl::fromPercentEncoding(id.toUtf8()));
    if (m_shape == Shape::disc)
        return new NetworkImageResponse(url, requestedSize, &RoundPicture::cut);
    return new NetworkImageResponse(url, requestedSize);
}

QQuickImageResponse *NetworkImageProvider::framedResponse(const QString &id)
{
    // For "320x180r12.5/a%2Fb" the groups are 320, 180, 12.5 and "a%2Fb", which decodes to "a/b".
    // Five digits at most keep toInt() from overflowing.
    static const QRegularExpression frame(
        QStringLiteral("^(\\d{1,5})x(\\d{1,5})r(\\d{1,5}(?:\\.\\d+)?)/(.*)$"));
    const QRegularExpressionMatch parts = frame.match(id);
    if (!parts.hasMatch())
        return new NetworkImageResponse(QStringLiteral("Not a framed picture: %1").arg(id));
    const QSize size(parts.captured(1).toInt(), parts.captured(2).toInt());
    const qreal radius = parts.captured(3).toDouble();
    const QUrl url(QUrl::fromPercentEncoding(parts.captured(4).toUtf8()));
    // Fetched whole: the frame takes a crop of it, not a shrunk copy.
    return new NetworkImageResponse(url, QSize(), [size, radius](const QImage &picture) {
        return FramedPicture::cut(picture, size, radius);
    });
}
