#pragma once

#include "lan/daemon_client.h"

#include <memory>

#include <sys/types.h>

// gRPC, protobuf and the helper daemon's client built on them live in a module
// of their own, loaded when the LAN driver first talks to the daemon: a client
// that never joins a LAN session never loads them.
class DaemonDriverLibrary {
public:
    // The module's one export: a new client of the daemon at the address, owned by the caller.
    static constexpr const char *entryPoint = "quorvaneCreateDaemonClient";

    // The gRPC client of the daemon whose end of each connection `owner` must
    // hold; when the module cannot be loaded, a client whose every call fails
    // with the loader's reason.
    static std::unique_ptr<DaemonClient> createClient(const QString &address, uid_t owner);
};
