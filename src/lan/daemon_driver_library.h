#pragma once

#include "lan/daemon_client.h"

#include <memory>
#include <optional>

#include <sys/types.h>

// gRPC, protobuf and the helper daemon's client built on them live in a module
// of their own, loaded when the LAN driver first talks to the daemon: a client
// that never joins a LAN session never loads them.
class DaemonDriverLibrary {
public:
    // The module's one export: a new client of the daemon at the address, owned by the caller.
    static constexpr const char *entryPoint = "quorvaneCreateDaemonClient";

    // The gRPC client of the daemon whose end of each connection `owner` must
    // hold, from the module the client ships or, when `module` names one, from
    // that module file. When the module cannot be loaded: a client whose every
    // call fails with the loader's reason, and the reason in `failure`.
    static std::unique_ptr<DaemonClient> createClient(const QString &address, uid_t owner,
                                                      const QString &module = {},
                                                      std::optional<QString> *failure = nullptr);
};
