/*
 * Carries one part's statements to a database worker thread and brings the replies back as
 * coroutine results. Construction starts establish(), which finds or starts a worker, connects to
 * it and runs the schema check; statements await ready() and then travel as closures through
 * runOnWorker(). Protocol replies arrive through the own port, change a member and wake the
 * waiters, which test their conditions again in waitUntil(). Numbers for attempts, requests and
 * pings tell a current reply from a late one. The object can be destroyed during an await, so
 * coroutines check for that before they touch members again.
 */
#include "cache/sql/database_connection.h"

#include "cache/sql/database_server.h"
#include "cache/sql/schema_upgrade.h"
#include "cache/sql/sqlite_database.h"
#include "cache/sql/worker_answer.h"
#include "core/failures.h"
#include "core/name_registry.h"

#include <QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>

using namespace std::chrono_literals;

// For a database called "rows" this gives "shared-database:rows", and controlName() adds
// "/control". The worker registers under the same two functions, so both sides must keep using
// them.
QString DatabaseConnection::connectionName(const QString &databaseName)
{
    return QStringLiteral("shared-database:") + databaseName;
}

QString DatabaseConnection::controlName(const QString &databaseName)
{
    return connectionName(databaseName) + QStringLiteral("/control");
}

QString DatabaseConnection::filePath(const QString &directory, const QString &databaseName)
{
    return QDir::toNativeSeparators(QDir(directory).filePath(databaseName + QStringLiteral(".sqlite")));
}

DatabaseConnection::DatabaseConnection(QString databaseName, QString directory, Schema schema,
                                       QObject *parent)
    : QObject(parent)
    , m_databaseName(std::move(databaseName))
    , m_directory(std::move(directory))
    , m_schema(std::move(schema))
    , m_ownPort(std::make_shared<WorkerPort>(this))
{
    // Runs inside the constructor up to its first suspension, so the own port must exist by now.
    // The task is not awaited; establish() therefore keeps its failure for ready() to throw.
    establish();
}

DatabaseConnection::~DatabaseConnection()
{
    m_ownPort->close();
    // Answers still on their way to this part are lost with it, so every worker
    // it may have reached is told, whatever stage the establishment was at.
    QList<std::shared_ptr<WorkerPort>> reached{m_server, m_lastServerPort, m_startedPort};
    // A started worker may have registered its name while its port is still on the way here, so
    // the registry is asked as well.
    if (!m_server && m_lastAttempt > 0)
        reached << std::dynamic_pointer_cast<WorkerPort>(
            NameRegistry::lookup(connectionName(m_databaseName)));
    // The three members can hold the same port, and some can be null; each worker is told once.
    QList<std::shared_ptr<WorkerPort>> told;
    const auto ownPort = m_ownPort;
    for (const auto &port : reached) {
        if (!port || told.contains(port))
            continue;
        told << port;
        port->postTo<DatabaseServer>([ownPort](DatabaseServer *server) { server->dropClient(ownPort); });
    }
}

// Statements issued early wait here. The stored failure is thrown anew for every caller, so a
// failed connection does not try again.
QCoro::Task<> DatabaseConnection::ready()
{
    if (m_state == State::pending) {
        QPointer<DatabaseConnection> self(this);
        std::function<bool()> settled = [this] { return m_state != State::pending; };
        co_await waitUntil(std::move(settled), -1ms);
        if (!self)
            throw DatabaseError(QStringLiteral("The cache connection was closed before it was established"));
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
}

QCoro::Task<QueryResult> DatabaseConnection::select(SqlStatement statement)
{
    co_await ready();
    // The statement is copied into the work, because the closure runs on the worker's thread and
    // must not refer to this coroutine or the connection.
    Work work = [statement](SqliteDatabase &database) {
        return DatabaseReply{.rows = database.select(statement)};
    };
    const DatabaseReply reply = co_await runOnWorker(std::move(work));
    co_return reply.rows;
}

QCoro::Task<QList<QueryResult>> DatabaseConnection::selectEach(QList<SqlStatement> statements)
{
    co_await ready();
    Work work = [statements](SqliteDatabase &database) {
        return DatabaseReply{.each = database.selectEach(statements)};
    };
    const DatabaseReply reply = co_await runOnWorker(std::move(work));
    co_return reply.each;
}

QCoro::Task<WriteResult> DatabaseConnection::write(SqlStatement statement, TableUpdates updates)
{
    co_await ready();
    // The connection may be destroyed while the worker runs the write. The caller still gets the
    // result then, but nothing is announced.
    QPointer<DatabaseConnection> self(this);
    Work work = [statement](SqliteDatabase &database) {
        return DatabaseReply{.write = database.write(statement)};
    };
    const DatabaseReply reply = co_await runOnWorker(std::move(work));
    if (self && reply.write.changes > 0)
        self->notifyUpdates(updates);
    co_return reply.write;
}

QCoro::Task<WriteResult> DatabaseConnection::batch(QList<SqlStatement> statements, TableUpdates updates)
{
    co_await ready();
    QPointer<DatabaseConnection> self(this);
    Work work = [statements](SqliteDatabase &database) {
        return DatabaseReply{.write = database.batch(statements)};
    };
    const DatabaseReply reply = co_await runOnWorker(std::move(work));
    // One announcement covers the whole batch, and a batch that changed no rows makes no live
    // query run again.
    if (self && reply.write.changes > 0)
        self->notifyUpdates(updates);
    co_return reply.write;
}

void DatabaseConnection::notifyUpdates(const TableUpdates &updates)
{
    if (updates.isEmpty())
        return;
    // This part is told directly and the worker skips the sender's client id when forwarding, so
    // the notice does not come back here a second time.
    emit tablesUpdated(updates);
    if (!m_server)
        return;
    const quint64 clientId = m_clientId;
    m_server->postTo<DatabaseServer>(
        [clientId, updates](DatabaseServer *server) { server->forward(clientId, updates); });
}

QCoro::Task<> DatabaseConnection::establish()
{
    QPointer<DatabaseConnection> self(this);
    std::exception_ptr failure;
    try {
        co_await connectToWorker();
        if (!self)
            co_return;
        co_await checkSchema();
    } catch (...) {
        failure = std::current_exception();
    }
    // After destruction not even the failure may be stored. Otherwise the state is set before the
    // waiters are woken, since they read it as soon as they go on.
    if (!self)
        co_return;
    m_failure = failure;
    m_state = failure ? State::failed : State::established;
    wakeWaiters();
}

// Loops until a worker accepts this part. With no registered name it starts a worker; a closed
// port or an unanswered ping removes the registration, so the next round can start afresh. With
// five timeouts of 1000 ms and a ping of up to 500 ms after each of the first four, a silent
// worker costs about 7 seconds before the error.
QCoro::Task<> DatabaseConnection::connectToWorker()
{
    QPointer<DatabaseConnection> self(this);
    const QString name = connectionName(m_databaseName);
    int timeouts = 0;
    for (;;) {
        const auto registered = NameRegistry::lookup(name);
        if (!registered) {
            const auto started = co_await startWorker();
            if (!self)
                co_return;
            // A null port means the new worker ended without serving, for instance because another
            // one registered the name first; the next round then looks that one up. The wait has
            // no time limit here.
            if (started && co_await requestConnection(started, -1ms) == ConnectOutcome::connected)
                co_return;
            continue;
        }
        const auto serverPort = std::dynamic_pointer_cast<WorkerPort>(registered);
        if (!serverPort)
            throw DatabaseError(QStringLiteral("The name \"%1\" is registered by something that is not a "
                                               "database worker")
                                    .arg(name));
        const ConnectOutcome outcome = co_await requestConnection(serverPort, connectTimeout);
        if (!self)
            co_return;
        if (outcome == ConnectOutcome::connected)
            co_return;
        if (outcome == ConnectOutcome::refused) {
            NameRegistry::remove(name, registered);
            continue;
        }
        if (++timeouts >= maxConnectTimeouts)
            throw DatabaseError(QStringLiteral("The database worker registered as \"%1\" did not answer %2 "
                                               "connection requests in a row; the cache cannot be opened")
                                    .arg(name)
                                    .arg(timeouts));
        const auto control =
            std::dynamic_pointer_cast<WorkerPort>(NameRegistry::lookup(controlName(m_databaseName)));
        if (!control)
            continue;
        const bool answered = co_await ping(control);
        if (!self)
            co_return;
        // A worker that answers the ping is alive and keeps its name, so the next round asks it
        // again.
        if (!answered)
            NameRegistry::remove(name, registered);
    }
}

// Starts a worker and waits for its connect port. The result is null when the thread finishes
// before it has sent one, or when this connection is destroyed meanwhile.
QCoro::Task<std::shared_ptr<WorkerPort>> DatabaseConnection::startWorker()
{
    const quint64 attempt = ++m_lastAttempt;
    const auto ownPort = m_ownPort;
    WorkerStartRecord record{
        .databaseName = m_databaseName,
        .shareAcrossWorkers = true,
        .databaseDirectory = m_directory,
        .filePath = filePath(m_directory, m_databaseName),
        .sendConnectPort =
            [ownPort, attempt](std::shared_ptr<WorkerPort> connectPort) {
                // The worker calls this on its own thread; posting through the port brings the
                // reply to the connection's thread. The result tells the worker whether its opener
                // is still there.
                return ownPort->postTo<DatabaseConnection>(
                    [attempt, connectPort](DatabaseConnection *connection) {
                        connection->onWorkerReply(attempt, connectPort);
                    });
            },
    };
    QThread *worker = DatabaseServer::createWorker(std::move(record));
    // Connected before the start, so that a worker that ends at once is noticed too. When a worker
    // ends after it has answered, onWorkerReply() ignores this second reply.
    connect(worker, &QThread::finished, this, [this, attempt] { onWorkerReply(attempt, nullptr); });
    worker->start();
    std::function<bool()> answered = [this, attempt] { return m_answeredAttempt == attempt; };
    if (!co_await waitUntil(std::move(answered), -1ms))
        co_return std::shared_ptr<WorkerPort>();
    co_return m_startedPort;
}

QCoro::Task<DatabaseConnection::ConnectOutcome>
DatabaseConnection::requestConnection(std::shared_ptr<WorkerPort> serverPort,
                                      std::chrono::milliseconds timeout)
{
    const quint64 request = ++m_pendingConnect;
    // Kept so that the destructor can tell this worker to drop the part even if its acceptance has
    // not arrived yet.
    m_lastServerPort = serverPort;
    const auto ownPort = m_ownPort;
    const bool posted = serverPort->postTo<DatabaseServer>(
        [ownPort, request](DatabaseServer *server) { server->acceptConnection(ownPort, request); });
    if (!posted)
        co_return ConnectOutcome::refused;
    QPointer<DatabaseConnection> self(this);
    std::function<bool()> accepted = [this] { return m_server != nullptr; };
    const bool connected = co_await waitUntil(std::move(accepted), timeout);
    // A destroyed connection also counts as connected, which makes the loop in connectToWorker()
    // stop; callers check for destruction before they use members. If request 3 times out, the
    // counter moves to 4, so a late answer to 3 no longer matches.
    if (connected || !self)
        co_return ConnectOutcome::connected;
    // A late answer to this request now counts as stale and is disconnected.
    ++m_pendingConnect;
    co_return ConnectOutcome::timedOut;
}

QCoro::Task<bool> DatabaseConnection::ping(std::shared_ptr<WorkerPort> controlPort)
{
    const quint64 ping = ++m_lastPing;
    const auto ownPort = m_ownPort;
    // The answer is posted from the worker's thread, so it comes only if that thread's event loop
    // is running.
    const bool posted = controlPort->post([ownPort, ping](QObject *) {
        ownPort->postTo<DatabaseConnection>(
            [ping](DatabaseConnection *connection) { connection->onPingAnswered(ping); });
    });
    if (!posted)
        co_return false;
    std::function<bool()> answered = [this, ping] { return m_answeredPing == ping; };
    const bool inTime = co_await waitUntil(std::move(answered), pingTimeout);
    co_return inTime;
}

// With version 5 and upgrades from 4 and 3 that earlier clients read, but one from 2 that they do
// not, the loop steps from 5 to 4 to 3 and returns 3. A missing upgrade ends the walk as well.
int DatabaseConnection::Schema::lowestReaderVersion() const
{
    int reader = version;
    while (upgrades.contains(reader - 1) && upgrades.value(reader - 1).earlierClientsRead)
        --reader;
    return reader;
}

QCoro::Task<> DatabaseConnection::checkSchema()
{
    const Schema schema = m_schema;
    const QString file = filePath(m_directory, m_databaseName);
    Work work = [schema, file](SqliteDatabase &database) {
        SchemaUpgrade::run(database, schema, file);
        return DatabaseReply{};
    };
    co_await runOnWorker(std::move(work));
}

// Errors raised by the work are caught on the worker's thread, carried in the reply and thrown
// again here. An empty answer means that the worker went away with the request unanswered.
QCoro::Task<DatabaseReply> DatabaseConnection::runOnWorker(Work work)
{
    WorkerAnswer answer;
    const std::shared_ptr<WorkerAnswer::Sender> sender = answer.sender();
    const bool posted = m_server && m_server->postTo<DatabaseServer>([work, sender](DatabaseServer *server) {
        sender->send(server->run(work));
    });
    if (!posted)
        throw DatabaseError(QStringLiteral("The cache database worker has ended"));
    std::optional<DatabaseReply> reply = co_await answer;
    if (!reply)
        throw DatabaseError(QStringLiteral("The cache database worker ended before it answered"));
    if (reply->error)
        std::rethrow_exception(reply->error);
    co_return std::move(*reply);
}

QCoro::Task<bool> DatabaseConnection::waitUntil(std::function<bool()> done, std::chrono::milliseconds timeout)
{
    QPointer<DatabaseConnection> self(this);
    QElapsedTimer clock;
    clock.start();
    // A wake is shared by all waiters and does not mean that this condition holds, hence the loop.
    // The condition is tested before the time, so a reply that arrives right at the limit still
    // counts.
    while (!done()) {
        auto wake = std::make_shared<QPromise<void>>();
        wake->start();
        if (timeout >= 0ms) {
            // Measured from the first call, so wakes meant for others do not prolong the wait:
            // woken after 400 of 1000 ms, the next timer runs for 600.
            const auto remaining = timeout - std::chrono::milliseconds(clock.elapsed());
            if (remaining <= 0ms)
                co_return false;
            QTimer::singleShot(remaining, this, [wake] { finishOnce(*wake); });
        }
        m_waiters << wake;
        QFuture<void> woken = wake->future();
        co_await woken;
        // A destroyed connection finishes its waiters as it goes.
        if (!self)
            co_return false;
    }
    co_return true;
}

// A timer and wakeWaiters() can both reach the same promise, so only the first finishes it.
void DatabaseConnection::finishOnce(QPromise<void> &promise)
{
    if (!promise.future().isFinished())
        promise.finish();
}

void DatabaseConnection::wakeWaiters()
{
    // The list is emptied first, so a waiter whose condition still fails can join the new list
    // without disturbing this loop.
    const auto waiters = std::exchange(m_waiters, {});
    for (const auto &waiter : waiters)
        finishOnce(*waiter);
}

void DatabaseConnection::onWorkerReply(quint64 attempt, std::shared_ptr<WorkerPort> connectPort)
{
    // Accepts one reply for the latest attempt. While attempt 2 is waiting, the late end of worker
    // 1 changes nothing.
    if (attempt != m_lastAttempt || m_answeredAttempt == attempt)
        return;
    m_answeredAttempt = attempt;
    m_startedPort = std::move(connectPort);
    wakeWaiters();
}

void DatabaseConnection::onConnected(quint64 request, std::shared_ptr<WorkerPort> serverPort,
                                     quint64 clientId, quint64 serial)
{
    // The worker has already entered this part as a client, so an unwanted acceptance must be
    // undone there, or that entry would keep the worker running.
    if (m_server || request != m_pendingConnect) {
        serverPort->postTo<DatabaseServer>(
            [clientId](DatabaseServer *server) { server->disconnectClient(clientId); });
        return;
    }
    m_server = std::move(serverPort);
    m_clientId = clientId;
    m_workerSerial = serial;
    wakeWaiters();
}

void DatabaseConnection::onPingAnswered(quint64 ping)
{
    m_answeredPing = ping;
    wakeWaiters();
}

void DatabaseConnection::receiveNotice(const TableUpdates &updates)
{
    emit tablesUpdated(updates);
}
