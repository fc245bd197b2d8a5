#include "ui/components/images.h"

#include "core/app_paths.h"
#include "core/resize_rawg_image.h"
#include "ui/components/network_image_provider.h"

#include <QUrl>

Images *Images::create(QQmlEngine *, QJSEngine *)
{
    return new Images;
}

QString Images::net(const QString &address) const
{
    if (address.isEmpty()) {
        return {};
    }
    return QStringLiteral("image://") + QLatin1String(NetworkImageProvider::providerId) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(address));
}

QString Images::resizeRawgImage(const QString &address) const
{
    return ::resizeRawgImage(address.isEmpty() ? std::nullopt : std::optional<QString>(address));
}

QUrl Images::asset(const QString &bundlePath) const
{
    return QUrl::fromLocalFile(AppPaths::assetPath(bundlePath));
}
