#pragma once

#include <QString>

#include <sys/types.h>

// Who holds the far end of a loopback TCP connection, read from the kernel's
// socket tables (/proc/net/tcp and /proc/net/tcp6): the daemon's end of the
// very connection that is to carry the setup key, so that the key never goes
// to a program of another user, not even one that took the port first and
// kept its connection after giving the port up.
class SocketOwnerCheck {
public:
    // The owner (user id) of the established socket at the other end of the
    // connected socket `fd`; throws Exception when none is listed.
    static uid_t serverEndOwner(int fd, const QString &tablesFolder = QStringLiteral("/proc/net"));
    // Throws StateError unless that end belongs to `owner`.
    static void requireServerEndOwner(int fd, uid_t owner,
                                      const QString &tablesFolder = QStringLiteral("/proc/net"));
};
