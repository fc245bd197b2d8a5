#pragma once

#include <QString>
#include <QUrl>

// Which addresses the client talks to: TLS for every host but this machine's
// loopback (127.0.0.0/8, localhost, [::1]), where the stand-in service and the
// tests run, so that a session token, a password or a setup key never travels
// in clear over a network.
namespace AddressPolicy {

// Whether an address may carry a user name: only the error-reporting address,
// whose user name is its public key.
enum class UserName { refused, allowed };

// 127.0.0.0/8, [::1] and the names of this machine's loopback: localhost and
// its subdomains (with or without the trailing dot), ip6-localhost, ip6-loopback.
bool isLoopbackHost(const QString &host);
// Whether `host` is an IPv4 or IPv6 address rather than a name.
bool isIpAddress(const QString &host);
// An address on the Internet: not loopback, unspecified, private (10/8,
// 172.16/12, 192.168/16), shared (100.64/10), link-local (169.254/16,
// fe80::/10), site-local, unique local (fc00::/7), multicast, reserved or
// broadcast, in any IPv4-mapped, IPv4-compatible or NAT64 form. A name is none.
bool isPublicAddress(const QString &address);
// The same scheme, host and port (a missing port counts as the scheme's
// own): the only redirects that a request with a token or a body follows.
bool isSameOrigin(const QUrl &from, const QUrl &to);
// Whether a picture may be asked for at `address`, before its host is
// resolved: https for a name or a public address; https or http for a
// loopback host or this machine's own name only while API_URL is itself on
// loopback (the stand-in service). No file:, data:, qrc: or other scheme.
// Pictures named by service data so never reach the viewer's own machine or
// network; a name passes only once isPictureDestination accepts every
// address it resolves to.
bool isPictureAddress(const QUrl &address);
// Whether the picture at `address` may be fetched from `resolved`, one of the
// addresses its host resolves to: a public address over https, or loopback
// while API_URL is on loopback.
bool isPictureDestination(const QUrl &address, const QString &resolved);
// The address of a configuration key as the client uses it: https or wss for
// any host, http or ws for a loopback host, without user information (but
// `userName`) or backslash, written back in its encoded form. An empty value
// stays empty. Throws an Exception naming the key for any other value.
QString checkedAddress(const QString &key, const QString &value, UserName userName = UserName::refused);

} // namespace AddressPolicy
