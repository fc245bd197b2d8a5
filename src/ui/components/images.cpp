/*
 * Builds the addresses under which QML image items ask the image providers for pictures. Network
 * addresses are encoded and put behind a provider's id here, while bundled and local pictures go
 * through the source() functions of their own providers.
 */
#include "ui/components/images.h"

#include "core/app_paths.h"
#include "core/resize_rawg_image.h"
#include "ui/components/framed_file_provider.h"
#include "ui/components/network_image_provider.h"
#include "ui/components/tinted_icon_provider.h"

#include <QUrl>

Images *Images::create(QQmlEngine *, QJSEngine *)
{
    return new Images;
}

namespace {

QString providedSource(const char *providerId, const QString &address)
{
    if (address.isEmpty()) {
        return {};
    }
    // Encoding keeps the slashes, "?" and "#" of the picture's address from being read as parts of
    // the image address.
    return QStringLiteral("image://") + QLatin1String(providerId) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(address));
}

} // namespace

QString Images::net(const QString &address) const
{
    return providedSource(NetworkImageProvider::providerId, address);
}

QString Images::netRound(const QString &address) const
{
    return providedSource(NetworkImageProvider::roundProviderId, address);
}

QString Images::netFramed(const QString &address, int width, int height, qreal radius) const
{
    if (address.isEmpty() || width <= 0 || height <= 0)
        return {};
    // The radius is held at 0 or above and written with one decimal: -3 gives "r0.0" and 12 gives
    // "r12.0".
    return QStringLiteral("image://%1/%2x%3r%4/%5")
        .arg(QLatin1String(NetworkImageProvider::frameProviderId))
        .arg(width)
        .arg(height)
        .arg(QString::number(qMax<qreal>(0, radius), 'f', 1))
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(address)));
}

QString Images::resizeRawgImage(const QString &address) const
{
    // The leading :: selects the free function, which this method's name would otherwise hide. An
    // empty address is passed on as no value.
    return ::resizeRawgImage(address.isEmpty() ? std::nullopt : std::optional<QString>(address));
}

QString Images::asset(const QString &bundlePath) const
{
    return TintedIconProvider::source(bundlePath, QColor());
}

QString Images::assetFramed(const QString &bundlePath, int width, int height, qreal radius) const
{
    // The empty path is answered here, so it never reaches assetPath().
    return bundlePath.isEmpty() ? QString()
                                : fileFramed(AppPaths::assetPath(bundlePath), width, height, radius);
}

QString Images::fileFramed(const QString &path, int width, int height, qreal radius) const
{
    return FramedFileProvider::source(path, QSize(width, height), radius);
}
