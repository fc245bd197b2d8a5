#pragma once

#include "cache/sql/database_reply.h"
#include "cache/sql/table_update.h"
#include "cache/sql/worker_port.h"
#include "cache/sql/worker_start_record.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class QThread;
class SqliteDatabase;

// The database worker: the one thread of the process that owns the SQLite
// connection. It serves under the registered connection name (the first
// worker to register it wins; a loser ends without serving), runs the
// requests of every connected part one after the other, forwards each part's
// table-change notices to the other parts, and shuts down when the last part
// has disconnected. Every member but createWorker runs on the worker's thread.
class DatabaseServer : public QObject {
    Q_OBJECT

public:
    // A new, not yet started worker thread for the start record. The thread
    // and the server delete themselves when the thread ends.
    static QThread *createWorker(WorkerStartRecord record);

    // Distinct for every worker of the process.
    quint64 serial() const { return m_serial; }

    // Opens a channel for a part and answers it through its port.
    void acceptConnection(std::shared_ptr<WorkerPort> clientPort, quint64 request);
    void disconnectClient(quint64 clientId);
    // Ends every channel of a part that goes away, also one whose answer is
    // still on its way; a worker left without parts ends, also one that a
    // part started but never reached.
    void dropClient(const std::shared_ptr<WorkerPort> &clientPort);
    // The work's reply, or the error it raised.
    DatabaseReply run(const std::function<DatabaseReply(SqliteDatabase &)> &work);
    // Hands a part's notice to every other connected part.
    void forward(quint64 senderId, const TableUpdates &updates);

    ~DatabaseServer() override;

private:
    explicit DatabaseServer(WorkerStartRecord record);
    void startUp();
    void shutDown();
    void closePorts();

    WorkerStartRecord m_record;
    quint64 m_serial;
    std::unique_ptr<SqliteDatabase> m_database;
    std::shared_ptr<WorkerPort> m_connectPort;
    std::shared_ptr<WorkerPort> m_controlPort;
    QHash<quint64, std::shared_ptr<WorkerPort>> m_clients;
    quint64 m_lastClientId = 0;
};
