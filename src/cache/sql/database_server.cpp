/*
 * Runs the worker side of the shared database: a thread whose event loop handles requests posted
 * by the connected parts one at a time. startUp() registers the name, opens the database and sends
 * the connect port to the opener; parts then enter the client table through acceptConnection().
 * Work closures run against the one database, and change notices go to the other clients. When the
 * last client leaves, shutDown() closes the database, gives up the names and ends the thread.
 */
#include "cache/sql/database_server.h"

#include "cache/sql/database_connection.h"
#include "cache/sql/sqlite_database.h"
#include "core/name_registry.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace {

// Atomic because parts on different threads may create workers at the same time. The first serial
// is 1, which leaves 0 to mean not connected.
std::atomic<quint64> lastSerial = 0;

} // namespace

QThread *DatabaseServer::createWorker(WorkerStartRecord record)
{
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("quorvane-database"));
    auto *server = new DatabaseServer(std::move(record));
    server->moveToThread(thread);
    // The server already belongs to the new thread, so startUp() runs there and the database is
    // opened on the thread that uses it.
    connect(thread, &QThread::started, server, &DatabaseServer::startUp);
    connect(thread, &QThread::finished, server, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The thread object outlives its opener's thread: the main thread deletes it.
    if (QCoreApplication *application = QCoreApplication::instance())
        thread->moveToThread(application->thread());
    return thread;
}

DatabaseServer::DatabaseServer(WorkerStartRecord record)
    : m_record(std::move(record))
    , m_serial(++lastSerial)
{
}

DatabaseServer::~DatabaseServer()
{
    closePorts();
}

void DatabaseServer::startUp()
{
    m_connectPort = std::make_shared<WorkerPort>(this);
    // Registration comes before the database is opened, so a worker that loses the name never
    // touches the file. Its thread ends, which the opener takes as a null reply and looks the name
    // up again.
    if (!NameRegistry::registerName(DatabaseConnection::connectionName(m_record.databaseName),
                                    m_connectPort)) {
        m_connectPort->close();
        thread()->quit();
        return;
    }
    m_database = std::make_unique<SqliteDatabase>(m_record.filePath);
    // A failed send means that the opener has gone; without clients nothing would ever end this
    // worker.
    if (!m_record.sendConnectPort(m_connectPort)) {
        shutDown();
        return;
    }
    const QString controlName = DatabaseConnection::controlName(m_record.databaseName);
    NameRegistry::remove(controlName);
    m_controlPort = std::make_shared<WorkerPort>(this);
    NameRegistry::registerName(controlName, m_controlPort);
}

void DatabaseServer::acceptConnection(std::shared_ptr<WorkerPort> clientPort, quint64 request)
{
    if (!m_database)
        return;
    // Ids start at 1. The client is entered before it is answered, so a failed answer can be
    // undone through the usual disconnect.
    const quint64 clientId = ++m_lastClientId;
    m_clients.insert(clientId, clientPort);
    const auto serverPort = m_connectPort;
    const quint64 serial = m_serial;
    const bool answered = clientPort->postTo<DatabaseConnection>([=](DatabaseConnection *connection) {
        connection->onConnected(request, serverPort, clientId, serial);
    });
    if (!answered)
        disconnectClient(clientId);
}

void DatabaseServer::dropClient(const std::shared_ptr<WorkerPort> &clientPort)
{
    // A part that repeated its request after a timeout can have several entries with the same
    // port; all of them go. An empty table ends the worker even if nothing was removed here.
    m_clients.removeIf([&](const auto &channel) { return channel.value() == clientPort; });
    if (m_database && m_clients.isEmpty())
        shutDown();
}

void DatabaseServer::disconnectClient(quint64 clientId)
{
    if (m_clients.remove(clientId) > 0 && m_clients.isEmpty())
        shutDown();
}

DatabaseReply DatabaseServer::run(const std::function<DatabaseReply(SqliteDatabase &)> &work)
{
    DatabaseReply reply;
    try {
        reply = work(*m_database);
    } catch (...) {
        reply.error = std::current_exception();
    }
    return reply;
}

void DatabaseServer::forward(quint64 senderId, const TableUpdates &updates)
{
    QList<quint64> gone;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        if (it.key() == senderId)
            continue;
        const bool delivered = it.value()->postTo<DatabaseConnection>(
            [updates](DatabaseConnection *connection) { connection->receiveNotice(updates); });
        if (!delivered)
            gone << it.key();
    }
    // Clients are removed after the loop, because removing them inside it would invalidate the
    // iterator.
    for (quint64 clientId : gone)
        disconnectClient(clientId);
}

void DatabaseServer::shutDown()
{
    // The database is closed before the name is free, so the next worker to register does not open
    // the file while this one still holds it.
    m_database.reset();
    NameRegistry::remove(DatabaseConnection::connectionName(m_record.databaseName), m_connectPort);
    NameRegistry::remove(DatabaseConnection::controlName(m_record.databaseName), m_controlPort);
    closePorts();
    thread()->quit();
}

void DatabaseServer::closePorts()
{
    // A worker that lost the name has no control port, and the destructor calls this again after
    // shutDown().
    if (m_connectPort)
        m_connectPort->close();
    if (m_controlPort)
        m_controlPort->close();
}
