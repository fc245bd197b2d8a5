#pragma once

#include "core/failures.h"

#include <QString>

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

// The process-wide registry of shared instances, keyed by type. A registration
// is eager (the instance exists already) or lazy (a factory that runs on the
// first request; its result serves every later one). A type is registered at
// most once. Used on the UI thread only.
class ServiceLocator {
public:
    static ServiceLocator &instance();

    template <typename T> void registerSingleton(std::shared_ptr<T> instance)
    {
        add(typeid(T), Entry{std::move(instance), {}});
    }

    template <typename T> void registerLazySingleton(std::function<std::shared_ptr<T>()> factory)
    {
        add(typeid(T),
            Entry{{}, [factory = std::move(factory)] { return std::shared_ptr<void>(factory()); }});
    }

    template <typename T> bool isRegistered() const { return m_entries.contains(std::type_index(typeid(T))); }

    // The instance; throws StateError when the type is not registered.
    template <typename T> T &get() { return *shared<T>(); }

    template <typename T> std::shared_ptr<T> shared()
    {
        return std::static_pointer_cast<T>(resolve(typeid(T)));
    }

    // The instance, or nullptr when the type is not registered (a holder of a
    // feature that is not part of this build).
    template <typename T> T *find() { return isRegistered<T>() ? &get<T>() : nullptr; }

    // The instance when it is made already, or nullptr: reaches a lazy holder
    // without building it.
    template <typename T> T *findCreated() const { return static_cast<T *>(created(typeid(T))); }

    // Drops every registration and instance; the process does it once, before
    // the application object goes away, and tests between cases.
    void clear();

private:
    struct Entry {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
    };

    void add(const std::type_info &type, Entry entry);
    std::shared_ptr<void> resolve(const std::type_info &type);
    void *created(const std::type_info &type) const;

    std::unordered_map<std::type_index, Entry> m_entries;
};
