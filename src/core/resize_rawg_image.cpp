/*
 * Rebuilds an image address on the configured service from the original's last three parts, of
 * which the first only selects the folder.
 */
#include "core/resize_rawg_image.h"

#include "core/configuration.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString imageServiceAddress()
{
    QString address = Configuration::instance().valueOr(u"RAWG_IMAGE_URL"_s, u"https://media.rawg.io"_s);
    // The path appended later starts with its own slash.
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

} // namespace

QString resizeRawgImage(const std::optional<QString> &address)
{
    if (!address || address->isEmpty())
        return {};
    const QStringList parts = address->split(u'/');
    if (parts.size() < 3)
        return *address;
    const qsizetype n = parts.size();
    // "a/screenshots/b/c.jpg" has n = 4, so part 1 matches and the result ends in
    // "screenshots/b/c.jpg".
    const QString folder = parts.at(n - 3) == "screenshots"_L1 ? u"screenshots"_s : u"games"_s;
    return imageServiceAddress() + "/media/crop/600/400/"_L1 + folder + u'/' + parts.at(n - 2) + u'/' +
           parts.at(n - 1);
}
