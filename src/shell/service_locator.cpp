#include "shell/service_locator.h"

namespace {

QString typeName(const std::type_info &type)
{
    return QString::fromLatin1(type.name());
}

} // namespace

ServiceLocator &ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}

void ServiceLocator::clear()
{
    // Instances may look each other up while they go away: empty the table first.
    auto entries = std::exchange(m_entries, {});
    entries.clear();
}

void ServiceLocator::add(const std::type_info &type, Entry entry)
{
    const std::type_index key(type);
    if (!m_entries.try_emplace(key, std::move(entry)).second)
        throw StateError(QStringLiteral("ServiceLocator: %1 is already registered").arg(typeName(type)));
}

std::shared_ptr<void> ServiceLocator::resolve(const std::type_info &type)
{
    const auto found = m_entries.find(std::type_index(type));
    if (found == m_entries.end())
        throw StateError(QStringLiteral("ServiceLocator: %1 is not registered").arg(typeName(type)));
    if (!found->second.instance) {
        auto instance = found->second.factory();
        // The factory may have registered other types meanwhile: look the entry up again.
        auto &entry = m_entries.at(std::type_index(type));
        entry.instance = std::move(instance);
        return entry.instance;
    }
    return found->second.instance;
}

void *ServiceLocator::created(const std::type_info &type) const
{
    const auto found = m_entries.find(std::type_index(type));
    return found == m_entries.end() ? nullptr : found->second.instance.get();
}
