#include "core/address_policy.h"

#include "core/configuration.h"
#include "core/failures.h"

#include <QStringList>

#include <arpa/inet.h>

#include <cstring>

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

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    return -1;
}

bool isTlsScheme(const QString &scheme)
{
    return scheme == QLatin1String("https") || scheme == QLatin1String("wss");
}

bool isPlainScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("ws");
}

[[noreturn]] void refuse(const QString &key, const QString &reason)
{
    throw Exception(
        QStringLiteral("Configuration key \"%1\" must be an https or wss address; http and ws are "
                       "allowed only for a loopback host (127.0.0.0/8, localhost, [::1]), and "
                       "no address carries user information or a backslash: %2.")
            .arg(key, reason));
}

// Why the address is refused, or nothing when it is taken.
QString refusal(const QUrl &address, UserName userName)
{
    const QString scheme = address.scheme().toLower();
    if (scheme.isEmpty())
        return QStringLiteral("it has no scheme");
    if (!isTlsScheme(scheme) && !isPlainScheme(scheme))
        return QStringLiteral("the scheme \"%1\" is not allowed").arg(scheme);
    if (address.host().isEmpty())
        return QStringLiteral("it has no host");
    if (!address.password().isEmpty() || (userName == UserName::refused && !address.userName().isEmpty()))
        return QStringLiteral("it carries user information");
    if (isPlainScheme(scheme) && !isLoopbackHost(address.host()))
        return QStringLiteral("\"%1\" is not a loopback host").arg(address.host());
    return {};
}

// Any spelling of an address that reaches this machine: loopback, the
// unspecified addresses (0.0.0.0/8 and [::]) and their IPv4-mapped forms.
// Only the loopback names are ever a picture host, and only for the stand-in.
bool isThisMachine(const QString &host)
{
    if (isLoopbackHost(host))
        return true;
    const QByteArray text = host.toLatin1();
    in_addr ipv4{};
    if (inet_pton(AF_INET, text.constData(), &ipv4) == 1)
        return (ntohl(ipv4.s_addr) >> 24) == 0;
    in6_addr ipv6{};
    if (inet_pton(AF_INET6, text.constData(), &ipv6) != 1)
        return false;
    static constexpr unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(ipv6.s6_addr, mappedPrefix, sizeof mappedPrefix) == 0)
        return ipv6.s6_addr[12] == 0 || ipv6.s6_addr[12] == 127;
    return IN6_IS_ADDR_UNSPECIFIED(&ipv6) || IN6_IS_ADDR_LOOPBACK(&ipv6);
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QLatin1String("::1") || isLoopbackIpv4(host);
}

bool isSameOrigin(const QUrl &from, const QUrl &to)
{
    const QString scheme = from.scheme().toLower();
    return !from.host().isEmpty() && to.scheme().toLower() == scheme &&
           to.host().compare(from.host(), Qt::CaseInsensitive) == 0 &&
           to.port(defaultPort(scheme)) == from.port(defaultPort(scheme));
}

bool isPictureAddress(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (!isLoopbackHost(address.host()))
        return scheme == QLatin1String("https") && !isThisMachine(address.host());
    const QUrl service(Configuration::instance().valueOr(QStringLiteral("API_URL"), QString()));
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           isLoopbackHost(service.host());
}

QString checkedAddress(const QString &key, const QString &value, UserName userName)
{
    if (value.isEmpty())
        return value;
    if (value.contains(QLatin1Char('\\')))
        refuse(key, QStringLiteral("it holds a backslash"));
    const QUrl address(value, QUrl::StrictMode);
    if (!address.isValid())
        refuse(key, QStringLiteral("it is not a valid address"));
    const QString reason = refusal(address, userName);
    if (!reason.isEmpty())
        refuse(key, reason);
    return address.toString(QUrl::FullyEncoded);
}

} // namespace AddressPolicy
