/*
 * Supplies the games database's addresses and rewrites image addresses to crops by keeping only
 * their last path parts.
 */
#include "api/rawg_image.h"

#include "core/configuration.h"

#include <QStringList>

namespace RawgAddress {

QString apiUrl()
{
    return Configuration::instance().valueOr(QStringLiteral("RAWG_API_URL"), QStringLiteral("https://api.rawg.io"));
}

QString imageUrl()
{
    return Configuration::instance().valueOr(QStringLiteral("RAWG_IMAGE_URL"), QStringLiteral("https://media.rawg.io"));
}

} // namespace RawgAddress

QString resizeRawgImage(const std::optional<QString> &address)
{
    if (!address || address->isEmpty())
        return {};
    const QStringList parts = address->split(QLatin1Char('/'));
    if (parts.size() < 3)
        return *address;
    const QString family = parts.at(parts.size() - 3) == QLatin1String("screenshots") ? QStringLiteral("screenshots")
                                                                                        : QStringLiteral("games");
    return RawgAddress::imageUrl() + QStringLiteral("/media/crop/600/400/") + family + QLatin1Char('/') +
           parts.at(parts.size() - 2) + QLatin1Char('/') + parts.last();
}
