#pragma once

#include "cache/sql/database_reply.h"
#include "cache/sql/kept_rows.h"
#include "cache/sql/sql_statement.h"
#include "cache/sql/table_update.h"
#include "cache/sql/worker_port.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class SqliteDatabase;

// One part's connection to the shared database worker, used on the thread
// that made it (whose event loop must run). It is returned at once and is
// established in the background: it finds the worker under its registered
// name, or starts one, connects, and runs the schema check; statements issued
// meanwhile wait for it. When establishment fails, every statement fails
// with that error.
//
// A write that changed rows tells this part's live queries at once
// (tablesUpdated) and sends the same notice to the worker, which forwards it
// to every other connected part; notices from other parts arrive through
// tablesUpdated as well.
class DatabaseConnection : public QObject {
    Q_OBJECT

public:
    // The steps that bring a file of one version up to the next.
    struct Upgrade {
        QStringList statements;
        // Whether a client of the version it starts from still reads and
        // writes the file it leaves as it did its own: the step only adds
        // (a table, a column with a default, an index) and asks nothing of
        // that client's writes.
        bool earlierClientsRead = false;
    };

    // The steps the schema check may run on a new file, the upgrades of a
    // file of an earlier version (keyed by the version they start from), the
    // indexes it makes on every file of that version where they are missing,
    // and the rows a fresh file takes over from a file it cannot read.
    //
    // Every file this schema writes carries, beside its version (SQLite's
    // user version), the lowest version that reads it (SQLite's application
    // id, 0 in files written before it was kept: their own version). A file
    // of a later version opens as it is when this version reads it; one it
    // cannot read is set aside, renamed, and a fresh file keeps its rows that
    // `keptRows` selects. Before an upgrade the file is copied aside
    // (MigrationCopy), so that going back to the version that wrote it finds
    // its own file again.
    struct Schema {
        int version = 1;
        QStringList creationStatements;
        QStringList indexStatements;
        QMap<int, Upgrade> upgrades;
        QList<KeptRows> keptRows;

        // Follows the upgrades down from `version` while each one leaves a
        // file that the version before it reads.
        int lowestReaderVersion() const;
    };

    // Time-outs and bounds of finding a worker that answers.
    static constexpr std::chrono::milliseconds connectTimeout{1000};
    static constexpr std::chrono::milliseconds pingTimeout{500};
    // Connect time-outs in a row after which the opening fails instead of
    // waiting for ever on a registration whose worker does not answer.
    static constexpr int maxConnectTimeouts = 5;

    static QString connectionName(const QString &databaseName);
    static QString controlName(const QString &databaseName);
    static QString filePath(const QString &directory, const QString &databaseName);

    DatabaseConnection(QString databaseName, QString directory, Schema schema, QObject *parent = nullptr);
    ~DatabaseConnection() override;

    bool isEstablished() const { return m_state == State::established; }
    bool hasFailed() const { return m_state == State::failed; }
    // The serial number of the worker that serves this connection, 0 before it is connected.
    quint64 workerSerial() const { return m_workerSerial; }

    // Completes when the connection is established; throws its failure.
    QCoro::Task<> ready();
    QCoro::Task<QueryResult> select(SqlStatement statement);
    // Runs the selects in order in one request to the worker and one read transaction.
    QCoro::Task<QList<QueryResult>> selectEach(QList<SqlStatement> statements);
    // Runs one write; when it changed rows, announces `updates`.
    QCoro::Task<WriteResult> write(SqlStatement statement, TableUpdates updates);
    // Runs the statements in one transaction; when they changed rows, announces `updates`.
    QCoro::Task<WriteResult> batch(QList<SqlStatement> statements, TableUpdates updates);
    // Announces a change made outside the write calls to this part and to every other part.
    void notifyUpdates(const TableUpdates &updates);

signals:
    void tablesUpdated(const TableUpdates &updates);

private:
    enum class State { pending, established, failed };
    using Work = std::function<DatabaseReply(SqliteDatabase &)>;
    enum class ConnectOutcome { connected, refused, timedOut };

    QCoro::Task<> establish();
    QCoro::Task<> connectToWorker();
    QCoro::Task<std::shared_ptr<WorkerPort>> startWorker();
    QCoro::Task<ConnectOutcome> requestConnection(std::shared_ptr<WorkerPort> serverPort,
                                                  std::chrono::milliseconds timeout);
    QCoro::Task<bool> ping(std::shared_ptr<WorkerPort> controlPort);
    QCoro::Task<> checkSchema();
    QCoro::Task<DatabaseReply> runOnWorker(Work work);
    // Waits until `done` holds; false when `timeout` (negative: none) passed first.
    QCoro::Task<bool> waitUntil(std::function<bool()> done, std::chrono::milliseconds timeout);

    static void finishOnce(QPromise<void> &promise);
    // A reply of the worker protocol has arrived: every waiter checks its condition again.
    void wakeWaiters();
    void onWorkerReply(quint64 attempt, std::shared_ptr<WorkerPort> connectPort);
    void onConnected(quint64 request, std::shared_ptr<WorkerPort> serverPort, quint64 clientId,
                     quint64 serial);
    void onPingAnswered(quint64 ping);
    void receiveNotice(const TableUpdates &updates);

    QString m_databaseName;
    QString m_directory;
    Schema m_schema;
    std::shared_ptr<WorkerPort> m_ownPort;
    State m_state = State::pending;
    std::exception_ptr m_failure;

    std::shared_ptr<WorkerPort> m_server;
    quint64 m_clientId = 0;
    quint64 m_workerSerial = 0;

    quint64 m_lastAttempt = 0;
    std::optional<quint64> m_answeredAttempt;
    std::shared_ptr<WorkerPort> m_startedPort;
    std::shared_ptr<WorkerPort> m_lastServerPort;
    quint64 m_pendingConnect = 0;
    quint64 m_lastPing = 0;
    quint64 m_answeredPing = 0;
    QList<std::shared_ptr<QPromise<void>>> m_waiters;

    friend class DatabaseServer;
};
