#include "lan/socket_owner_check.h"

#include "core/failures.h"

#include <QFile>

#include <cstring>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// The state column's value for an established connection.
const QString established = QStringLiteral("01");

// One end of a connection as the tables print it: the address's 32-bit words in
// the kernel's own byte order, then the port, all in upper-case hexadecimal.
QString tableAddress(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET) {
        const auto &ipv4 = reinterpret_cast<const sockaddr_in &>(address);
        return QString::asprintf("%08X:%04X", ipv4.sin_addr.s_addr, ntohs(ipv4.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto &ipv6 = reinterpret_cast<const sockaddr_in6 &>(address);
        const auto *words = reinterpret_cast<const quint32 *>(ipv6.sin6_addr.s6_addr);
        return QString::asprintf("%08X%08X%08X%08X:%04X", words[0], words[1], words[2], words[3],
                                 ntohs(ipv6.sin6_port));
    }
    return {};
}

// An IPv4 end as a dual-stack socket holds it (gRPC's servers use such
// sockets): the IPv4-mapped IPv6 address.
sockaddr_storage mapped(const sockaddr_storage &address)
{
    if (address.ss_family != AF_INET)
        return address;
    const auto &ipv4 = reinterpret_cast<const sockaddr_in &>(address);
    sockaddr_storage result{};
    auto &ipv6 = reinterpret_cast<sockaddr_in6 &>(result);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = ipv4.sin_port;
    ipv6.sin6_addr.s6_addr[10] = 0xff;
    ipv6.sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(&ipv6.sin6_addr.s6_addr[12], &ipv4.sin_addr.s_addr, 4);
    return result;
}

// Columns: sl, local_address, rem_address, st, tx_queue:rx_queue, tr:tm->when, retrnsmt, uid, ...
// The table is read whole: a kernel table reports no size, and a busy one is
// longer than one buffer, after which QFile would take it for ended.
std::optional<uid_t> ownerIn(const QString &table, const QString &local, const QString &remote)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines.mid(1)) {
        const QStringList columns = QString::fromLatin1(line).simplified().split(u' ');
        if (columns.size() < 8 || columns.at(3) != established || columns.at(1) != local ||
            columns.at(2) != remote)
            continue;
        bool ok = false;
        const uint uid = columns.at(7).toUInt(&ok);
        if (ok)
            return uid;
    }
    return std::nullopt;
}

} // namespace

uid_t SocketOwnerCheck::serverEndOwner(int fd, const QString &tablesFolder)
{
    sockaddr_storage ours{};
    sockaddr_storage theirs{};
    socklen_t oursSize = sizeof ours;
    socklen_t theirsSize = sizeof theirs;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&ours), &oursSize) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr *>(&theirs), &theirsSize) != 0)
        throw Exception(QStringLiteral("The connection to the helper daemon has no two ends."));
    if (ours.ss_family != AF_INET && ours.ss_family != AF_INET6)
        throw Exception(QStringLiteral("The connection to the helper daemon is no TCP connection."));
    // The daemon's end is listed with the two addresses the other way round,
    // in the IPv6 table too when its socket is a dual-stack one.
    std::optional<uid_t> owner;
    if (ours.ss_family == AF_INET)
        owner = ownerIn(tablesFolder + QStringLiteral("/tcp"), tableAddress(theirs), tableAddress(ours));
    if (!owner)
        owner = ownerIn(tablesFolder + QStringLiteral("/tcp6"), tableAddress(mapped(theirs)),
                        tableAddress(mapped(ours)));
    if (!owner)
        throw Exception(QStringLiteral("The helper daemon's end of the connection is not listed."));
    return *owner;
}

void SocketOwnerCheck::requireServerEndOwner(int fd, uid_t owner, const QString &tablesFolder)
{
    const uid_t found = serverEndOwner(fd, tablesFolder);
    if (found != owner)
        throw StateError(QStringLiteral("The helper daemon's connection is held by user %1, not by user %2.")
                             .arg(found)
                             .arg(owner));
}
