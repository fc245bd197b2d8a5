#pragma once

#include <QString>
#include <QUrl>

// Which addresses the client talks to: TLS for every host but this machine's
// loopback (127.0.0.0/8, localhost, [::1]), where the stand-in service and the
// tests run, so that a session token, a password or a setup key never travels
// in clear over a network.
namespace AddressPolicy {

bool isLoopbackHost(const QString &host);
// https or wss for any host, http or ws for a loopback host.
bool isSafeTransport(const QUrl &address);
// Throws an Exception naming the key when the value is an http or ws address
// of a host other than loopback.
void requireSafeTransport(const QString &key, const QString &value);

} // namespace AddressPolicy
