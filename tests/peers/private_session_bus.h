#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A session bus of the test's own: a real dbus-daemon whose service
// directories are a private data folder (`serviceDirectory`), so that the
// bus starts only the services a test puts there, with the environment it
// was given.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Writes `<name>.service` (Exec runs without a shell) into the service folder.
    bool addService(const QString &name, const QString &exec);
    bool start();
    QString address() const { return m_address; }
    QString errorText() const { return m_error; }
    // A new connection to this bus under `connectionName`.
    QDBusConnection connect(const QString &connectionName) const;
    // The process id of the name's owner, or 0.
    uint ownerPid(const QString &name) const;

private:
    QProcessEnvironment m_environment;
    QTemporaryDir m_data;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};
