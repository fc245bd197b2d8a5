#include "core/name_registry.h"

#include <QHash>
#include <mutex>

namespace {

std::mutex registryMutex;

// Never destroyed: threads may still register or remove names while the process exits.
QHash<QString, std::weak_ptr<NameRegistry::Port>> &registrations()
{
    static auto *entries = new QHash<QString, std::weak_ptr<NameRegistry::Port>>;
    return *entries;
}

// The open port under `name`; a dropped or closed one is forgotten. Call with the mutex held.
std::shared_ptr<NameRegistry::Port> openPortLocked(const QString &name)
{
    auto &entries = registrations();
    const auto it = entries.find(name);
    if (it == entries.end())
        return {};
    auto port = it->lock();
    if (port && port->isOpen())
        return port;
    entries.erase(it);
    return {};
}

} // namespace

bool NameRegistry::registerName(const QString &name, const std::shared_ptr<Port> &port)
{
    const std::lock_guard lock(registryMutex);
    if (!port || !port->isOpen() || openPortLocked(name))
        return false;
    registrations().insert(name, port);
    return true;
}

std::shared_ptr<NameRegistry::Port> NameRegistry::lookup(const QString &name)
{
    const std::lock_guard lock(registryMutex);
    return openPortLocked(name);
}

bool NameRegistry::remove(const QString &name)
{
    const std::lock_guard lock(registryMutex);
    return registrations().remove(name) > 0;
}

bool NameRegistry::remove(const QString &name, const std::shared_ptr<Port> &expected)
{
    const std::lock_guard lock(registryMutex);
    auto &entries = registrations();
    const auto it = entries.find(name);
    if (it == entries.end() || it->lock() != expected)
        return false;
    entries.erase(it);
    return true;
}
