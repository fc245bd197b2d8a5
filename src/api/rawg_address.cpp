/*
 * Reads the games database's base address from the configuration, without trailing slashes.
 */
#include "api/rawg_address.h"

#include "core/configuration.h"

namespace RawgAddress {

QString apiUrl()
{
    QString address = Configuration::instance().valueOr(QStringLiteral("RAWG_API_URL"),
                                                        QStringLiteral("https://api.rawg.io"));
    // Appended paths bring their own "/"; "host//" becomes "host".
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace RawgAddress
