#include "lan/socket_owner_check.h"

#include "core/failures.h"

#include <QFile>

namespace {

// The state column's value for a listening socket.
const QString listening = QStringLiteral("0A");

// Columns: sl, local_address, rem_address, st, tx_queue:rx_queue, tr:tm->when, retrnsmt, uid, ...
void collectListeners(const QString &table, quint16 port, QList<uid_t> &owners)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return;
    file.readLine();
    while (!file.atEnd()) {
        const QStringList columns = QString::fromLatin1(file.readLine()).simplified().split(u' ');
        if (columns.size() < 8 || columns.at(3) != listening)
            continue;
        const QString local = columns.at(1);
        bool portOk = false;
        bool uidOk = false;
        const uint localPort = local.section(u':', -1).toUInt(&portOk, 16);
        const uint uid = columns.at(7).toUInt(&uidOk);
        if (portOk && uidOk && localPort == port)
            owners.append(uid);
    }
}

} // namespace

QList<uid_t> SocketOwnerCheck::listeningOwners(quint16 port, const QString &tablesFolder)
{
    QList<uid_t> owners;
    collectListeners(tablesFolder + QStringLiteral("/tcp"), port, owners);
    collectListeners(tablesFolder + QStringLiteral("/tcp6"), port, owners);
    return owners;
}

void SocketOwnerCheck::requireOwner(quint16 port, uid_t owner, const QString &tablesFolder)
{
    const QList<uid_t> owners = listeningOwners(port, tablesFolder);
    if (owners.isEmpty())
        throw Exception(QStringLiteral("Nothing listens on the helper daemon's port %1.").arg(port));
    for (uid_t found : owners) {
        if (found != owner)
            throw Exception(QStringLiteral("The helper daemon's port %1 is held by user %2, not by user %3.")
                                .arg(port)
                                .arg(found)
                                .arg(owner));
    }
}

quint16 SocketOwnerCheck::portOf(const QString &address)
{
    bool ok = false;
    const uint port = address.section(u':', -1).toUInt(&ok);
    return ok && port <= 0xFFFF ? static_cast<quint16>(port) : 0;
}
