// The LAN driver module's export (see DaemonDriverLibrary).

#include "lan/quorvane_daemon_client.h"

extern "C" Q_DECL_EXPORT DaemonClient *quorvaneCreateDaemonClient(const QString &address, uid_t owner)
{
    return new QuorvaneDaemonClient(address, owner);
}
