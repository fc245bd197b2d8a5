#pragma once

#include <QString>
#include <QUrl>

// Which addresses the client talks to: TLS for every host but this machine's
// loopback (127.0.0.0/8, localhost, [::1]), where the stand-in service and the
// tests run, so that a session token, a password or a setup key never travels
// in clear over a network.
namespace AddressPolicy {

bool isLoopbackHost(const QString &host);
// https for any host, http for a loopback host: the only pictures the client
// fetches (no file:, data:, qrc: or other hosts over plain http).
bool isPictureAddress(const QUrl &address);
// Throws an Exception naming the key when the value is an http or ws address
// of a host other than loopback.
void requireSafeTransport(const QString &key, const QString &value);

} // namespace AddressPolicy
