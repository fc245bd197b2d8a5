/*
 * Judges addresses by their text and numeric value alone; no name is resolved here. checkedAddress
 * vets a configuration value: it parses it, asks refusal for a reason against it and turns that
 * reason into an exception. Pictures take two steps: isPictureAddress judges the URL, then
 * isPictureDestination judges one address its host resolved to. Both read API_URL from
 * Configuration when they meet a loopback host or address, so those answers change with the loaded
 * configuration.
 */
#include "core/address_policy.h"

#include "core/configuration.h"
#include "core/failures.h"

#include <QStringList>
#include <QSysInfo>

#include <arpa/inet.h>

#include <cstring>

namespace AddressPolicy {

namespace {

// A dotted IPv4 address in 127.0.0.0/8; QUrl has already brought short forms
// such as "127.1" to four parts.
bool isLoopbackIpv4(const QString &host)
{
    // Four numeric parts are required, so a name such as "127.0.0.example" does not count as
    // loopback.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool number = false;
        const int value = part.toInt(&number, 10);
        // toInt accepts a leading plus, so "+1" has to be turned away separately; an empty part,
        // as in "127..0.1", already fails to parse.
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
    // QUrl::port also returns -1 for a port that is neither given nor defaulted.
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
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the key is not
    // replaced in turn.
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

// The host without the one trailing dot that makes a name absolute.
QString bareHost(const QString &host)
{
    return host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
}

bool inIpv4Block(quint32 address, quint32 block, int prefixBits)
{
    // Shifting a 32-bit value by 32 is undefined in C++, hence the separate case for an empty
    // prefix. For 12 bits the mask is 0xfff00000.
    const quint32 mask = prefixBits == 0 ? 0 : ~quint32(0) << (32 - prefixBits);
    return (address & mask) == block;
}

// Loopback, this network, private, shared (CGNAT), link-local, multicast,
// reserved and broadcast blocks: none of them is a picture host on the Internet.
bool isPublicIpv4(quint32 address)
{
    static constexpr struct {
        quint32 block;
        int prefixBits;
    } inner[] = {
        {0x00000000, 8},  {0x0a000000, 8},  {0x64400000, 10}, {0x7f000000, 8}, {0xa9fe0000, 16},
        {0xac100000, 12}, {0xc0a80000, 16}, {0xe0000000, 4},  {0xf0000000, 4},
    };
    for (const auto &range : inner) {
        if (inIpv4Block(address, range.block, range.prefixBits))
            return false;
    }
    return true;
}

quint32 embeddedIpv4(const in6_addr &address)
{
    // Each byte is widened before the shift, since a byte of 0x80 or more moved 24 places would
    // overflow a signed int.
    return quint32(address.s6_addr[12]) << 24 | quint32(address.s6_addr[13]) << 16 |
           quint32(address.s6_addr[14]) << 8 | quint32(address.s6_addr[15]);
}

// An IPv6 address that carries an IPv4 one in its last 32 bits: mapped
// (::ffff:0:0/96), compatible (::/96) and the NAT64 prefix (64:ff9b::/96).
bool carriesIpv4(const in6_addr &address)
{
    static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static constexpr unsigned char compatible[12] = {};
    static constexpr unsigned char nat64[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
    return std::memcmp(address.s6_addr, mapped, 12) == 0 ||
           std::memcmp(address.s6_addr, compatible, 12) == 0 || std::memcmp(address.s6_addr, nat64, 12) == 0;
}

// Beside the IPv4 forms: link-local and site-local (fe80::/9 covers both
// fe80::/10 and fec0::/10), unique local (fc00::/7) and multicast (ff00::/8).
bool isPublicIpv6(const in6_addr &address)
{
    if (carriesIpv4(address))
        return isPublicIpv4(embeddedIpv4(address));
    const unsigned char first = address.s6_addr[0];
    const unsigned char second = address.s6_addr[1];
    // Masking with 0xfe drops the lowest bit, so one comparison covers both fc and fd.
    return (first & 0xfe) != 0xfc && first != 0xff && !(first == 0xfe && (second & 0x80) != 0);
}

bool isThisMachineName(const QString &host)
{
    const QString name = QSysInfo::machineHostName();
    // Whole names are compared, so "desk" and "desk.example" differ; an undetermined machine name
    // matches nothing.
    return !name.isEmpty() && bareHost(host).compare(name, Qt::CaseInsensitive) == 0;
}

bool isServiceOnLoopback()
{
    // Before the configuration is loaded, or without API_URL, the host is empty and the answer is
    // false.
    const QUrl service(Configuration::instance().valueOr(QStringLiteral("API_URL"), QString()));
    return isLoopbackHost(service.host());
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    const QString name = bareHost(host).toLower();
    // The dot in ".localhost" keeps a name like "mylocalhost" from matching.
    return name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")) ||
           name == QLatin1String("ip6-localhost") || name == QLatin1String("ip6-loopback") ||
           host == QLatin1String("::1") || isLoopbackIpv4(host);
}

bool isIpAddress(const QString &host)
{
    const QByteArray text = host.toLatin1();
    in_addr ipv4{};
    in6_addr ipv6{};
    // inet_pton returns 1 only for a well-formed address. It takes IPv6 without brackets, the form
    // QUrl::host gives.
    return inet_pton(AF_INET, text.constData(), &ipv4) == 1 ||
           inet_pton(AF_INET6, text.constData(), &ipv6) == 1;
}

bool isPublicAddress(const QString &address)
{
    const QByteArray text = address.toLatin1();
    in_addr ipv4{};
    // s_addr is in network byte order, while the block table is in host order.
    if (inet_pton(AF_INET, text.constData(), &ipv4) == 1)
        return isPublicIpv4(ntohl(ipv4.s_addr));
    in6_addr ipv6{};
    if (inet_pton(AF_INET6, text.constData(), &ipv6) == 1)
        return !IN6_IS_ADDR_LOOPBACK(&ipv6) && isPublicIpv6(ipv6);
    return false;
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
    const QString host = address.host();
    // Local names are settled before the general rule, because "localhost" is not an IP address
    // and would pass the last line over https.
    if (isLoopbackHost(host) || isThisMachineName(host))
        return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && isServiceOnLoopback();
    if (scheme != QLatin1String("https"))
        return false;
    return !isIpAddress(host) || isPublicAddress(host);
}

bool isPictureDestination(const QUrl &address, const QString &resolved)
{
    // Loopback is tested first, since it is never public and would be refused below even with a
    // loopback service.
    if (isLoopbackIpv4(resolved) || resolved == QLatin1String("::1"))
        return isServiceOnLoopback();
    return address.scheme().toLower() == QLatin1String("https") && isPublicAddress(resolved);
}

QString checkedAddress(const QString &key, const QString &value, UserName userName)
{
    if (value.isEmpty())
        return value;
    // Tested on the raw text before parsing, because browsers read a backslash in a web address as
    // a slash and could find another host than QUrl does.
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
