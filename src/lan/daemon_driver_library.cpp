#include "lan/daemon_driver_library.h"

#include "core/loadable_module.h"
#include "lan/unavailable_daemon_client.h"

std::unique_ptr<DaemonClient> DaemonDriverLibrary::createClient(const QString &address, uid_t owner)
{
    using CreateClient = DaemonClient *(*)(const QString &, uid_t);
    QString failure;
    if (const auto create = reinterpret_cast<CreateClient>(
            LoadableModule::resolve(QStringLiteral("quorvane_daemon_driver"), entryPoint, &failure)))
        return std::unique_ptr<DaemonClient>(create(address, owner));
    return std::make_unique<UnavailableDaemonClient>(failure);
}
