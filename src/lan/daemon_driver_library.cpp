/*
 * Creates the daemon client through a function looked up at run time, in the default module or in
 * a given file. When the lookup fails, the caller gets a client object built from the reason
 * instead of an exception.
 */
#include "lan/daemon_driver_library.h"

#include "core/loadable_module.h"
#include "lan/unavailable_daemon_client.h"

std::unique_ptr<DaemonClient> DaemonDriverLibrary::createClient(const QString &address, uid_t owner,
                                                                const QString &module,
                                                                std::optional<QString> *failure)
{
    using CreateClient = DaemonClient *(*)(const QString &, uid_t);
    QString reason;
    const QFunctionPointer entry =
        module.isEmpty()
            ? LoadableModule::resolve(QStringLiteral("quorvane_daemon_driver"), entryPoint, &reason)
            : LoadableModule::resolveAt(module, entryPoint, &reason);
    // The compiler cannot check this cast, so the alias must match the exported function's
    // signature exactly. That function allocates with new, and the unique_ptr takes the object
    // over.
    if (const auto create = reinterpret_cast<CreateClient>(entry))
        return std::unique_ptr<DaemonClient>(create(address, owner));
    // Left untouched on success, so a value found here afterwards means that the load failed.
    if (failure)
        *failure = reason;
    return std::make_unique<UnavailableDaemonClient>(reason);
}
