#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>

// The addresses a host name stands for, looked up without blocking the
// thread; an address given as the name stands for itself. Tests put their own
// table in front of the system's.
class HostResolver {
public:
    virtual ~HostResolver() = default;

    // Empty when the name cannot be resolved.
    virtual QCoro::Task<QList<QHostAddress>> addresses(QString name);
};
