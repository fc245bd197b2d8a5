#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// Who listens on a loopback TCP port, read from the kernel's socket tables
// (/proc/net/tcp and /proc/net/tcp6), so that the setup key only goes to a
// daemon of the expected user and never to a program that took the port first.
class SocketOwnerCheck {
public:
    // The owners (user ids) of every socket listening on the port, IPv4 and IPv6.
    static QList<uid_t> listeningOwners(quint16 port, const QString &tablesFolder = QStringLiteral("/proc/net"));
    // Throws Exception unless something listens on the port and all of it belongs to `owner`.
    static void requireOwner(quint16 port, uid_t owner, const QString &tablesFolder = QStringLiteral("/proc/net"));
    // The port of a "host:port" address; 0 when there is none.
    static quint16 portOf(const QString &address);
};
