/*
 * Runs a dbus-daemon as a child process and learns its address from the line it prints.
 * addService() writes activation files into the temporary data folder, which start() makes the
 * daemon's system data directory. Once the address is known, connect() and ownerPid() can reach
 * the bus.
 */
#include "peers/private_session_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>

PrivateSessionBus::PrivateSessionBus(QProcessEnvironment environment)
    : m_environment(std::move(environment))
{
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }
}

bool PrivateSessionBus::addService(const QString &name, const QString &exec)
{
    // A session daemon looks for activation files in this subfolder of every data directory.
    const QString folder = m_data.filePath(QStringLiteral("dbus-1/services"));
    QFile file(folder + u'/' + name + QStringLiteral(".service"));
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the service file of ") + name;
        return false;
    }
    file.write("[D-BUS Service]\nName=" + name.toUtf8() + "\nExec=" + exec.toUtf8() + '\n');
    return true;
}

bool PrivateSessionBus::start()
{
    if (!m_data.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // The standard session directories: the user's data folder, then the system's.
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.filePath(QStringLiteral("home")));
    // This replaces the system's list, and the user's folder set above is one that is never
    // created here, so the desktop's own service files are not found.
    m_environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_data.path());
    m_daemon.setProcessEnvironment(m_environment);
    // The address is read from standard output, so error messages must not mix with it.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon does not start: ") + m_daemon.errorString();
        return false;
    }
    // Output may arrive in pieces, so this waits for a whole line. It also ends after 10 s of
    // silence or when the daemon quits, and the address is then usually empty.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_error = QStringLiteral("dbus-daemon gave no address: ") +
                  QString::fromUtf8(m_daemon.readAllStandardError());
    return !m_address.isEmpty();
}

QDBusConnection PrivateSessionBus::connect(const QString &connectionName) const
{
    return QDBusConnection::connectToBus(m_address, connectionName);
}

uint PrivateSessionBus::ownerPid(const QString &name) const
{
    // Qt returns the existing connection for a name already in use, so repeated calls share this
    // one.
    QDBusConnection bus = connect(QStringLiteral("private-session-bus-owner"));
    // A name without an owner gives an error reply, which becomes 0.
    const QDBusReply<uint> reply = bus.interface()->servicePid(name);
    return reply.isValid() ? reply.value() : 0;
}
