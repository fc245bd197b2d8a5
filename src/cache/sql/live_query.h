#pragma once

#include "cache/sql/query_result.h"
#include "cache/sql/sql_statement.h"
#include "cache/sql/table_update.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <exception>

class DatabaseConnection;

// A select that keeps its followers current: it runs once soon after it is
// made and again after every table-change notice that names a table it
// reads, whichever part of the process wrote. Runs never overlap: notices
// that arrive during a run cause one more run after it, so results arrive in
// run order and the last one reflects every notice. Dropping the object ends
// it; a run still in flight then delivers nothing.
class LiveQuery : public QObject {
    Q_OBJECT

public:
    LiveQuery(DatabaseConnection *connection, SqlStatement statement, QSet<QString> readTables,
              QObject *parent = nullptr);

    const QSet<QString> &readTables() const { return m_readTables; }
    // How many runs have delivered a result or an error so far.
    int runCount() const { return m_runCount; }

signals:
    void updated(const QueryResult &result);
    void failed(const std::exception_ptr &error);

private:
    void onTablesUpdated(const TableUpdates &updates);
    void requestRun();
    QCoro::Task<> runUntilCurrent();

    QPointer<DatabaseConnection> m_connection;
    SqlStatement m_statement;
    QSet<QString> m_readTables;
    bool m_running = false;
    bool m_runAgain = false;
    int m_runCount = 0;
};
