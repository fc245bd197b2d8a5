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

bool isLoopbackHost(const QString &host);
// The same scheme, host and port (a missing port counts as the scheme's
// own): the only redirects that a request with a token or a body follows.
bool isSameOrigin(const QUrl &from, const QUrl &to);
// https for any other host than loopback; https or http for a loopback host
// only while API_URL is itself on loopback (the stand-in service), so that
// pictures named by service data never reach the viewer's own machine. No
// file:, data:, qrc: or other scheme.
bool isPictureAddress(const QUrl &address);
// The address of a configuration key as the client uses it: https or wss for
// any host, http or ws for a loopback host, without user information (but
// `userName`) or backslash, written back in its encoded form. An empty value
// stays empty. Throws an Exception naming the key for any other value.
QString checkedAddress(const QString &key, const QString &value, UserName userName = UserName::refused);

} // namespace AddressPolicy
