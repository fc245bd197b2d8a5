#pragma once

#include <QString>
#include <memory>

// The process-wide registry of named ports through which threads find each
// other (the cache's database worker is reached this way). It holds no port
// alive: a registration whose port was dropped or closed counts as absent, so
// a thread that ended can never be looked up. Safe to use from any thread.
class NameRegistry {
public:
    // What a thread registers: an endpoint that others post to.
    class Port {
    public:
        virtual ~Port() = default;
        // False once the owner closed the port or stopped serving it.
        virtual bool isOpen() const = 0;
    };

    // Registers `port` under `name` unless an open port already holds the
    // name; the first registration wins and any later one is refused.
    static bool registerName(const QString &name, const std::shared_ptr<Port> &port);
    // The open port registered under `name`, or none.
    static std::shared_ptr<Port> lookup(const QString &name);
    // Removes the registration of `name`; true when there was one.
    static bool remove(const QString &name);
    // Removes the registration of `name` only while it still holds `expected`,
    // so that a port registered since by someone else stays registered.
    static bool remove(const QString &name, const std::shared_ptr<Port> &expected);
};
