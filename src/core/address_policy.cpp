#include "core/address_policy.h"

#include "core/failures.h"

#include <QStringList>

namespace AddressPolicy {

namespace {

// A dotted IPv4 address in 127.0.0.0/8; QUrl has already brought short forms
// such as "127.1" to four parts.
bool isLoopbackIpv4(const QString &host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool number = false;
        const int value = part.toInt(&number, 10);
        if (!number || value < 0 || value > 255 || part.startsWith(QLatin1Char('+')))
            return false;
    }
    return parts.first() == QLatin1String("127");
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QLatin1String("::1") || isLoopbackIpv4(host);
}

bool isPictureAddress(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(address.host()));
}

void requireSafeTransport(const QString &key, const QString &value)
{
    const QUrl address(value);
    const QString scheme = address.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("ws")) || isLoopbackHost(address.host()))
        return;
    throw Exception(
        QStringLiteral("Configuration key \"%1\" must be an https or wss address; http and ws are "
                       "allowed only for a loopback host (127.0.0.0/8, localhost, [::1]), not for \"%2\".")
            .arg(key, address.host()));
}

} // namespace AddressPolicy
