/*
 * Re-runs one select whenever a table it reads changes and emits each outcome as a signal. The
 * first timer tick and every matching change notice lead to requestRun, which starts the loop in
 * runUntilCurrent or, while that loop is active, flags one more pass.
 */
#include "cache/sql/live_query.h"

#include "cache/sql/database_connection.h"
#include "core/failures.h"

#include <QTimer>

LiveQuery::LiveQuery(DatabaseConnection *connection, SqlStatement statement, QSet<QString> readTables,
                     QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_statement(std::move(statement))
    , m_readTables(std::move(readTables))
{
    connect(connection, &DatabaseConnection::tablesUpdated, this, &LiveQuery::onTablesUpdated);
    // The first run starts from the event loop, so that followers can connect first.
    QTimer::singleShot(0, this, &LiveQuery::requestRun);
}

void LiveQuery::onTablesUpdated(const TableUpdates &updates)
{
    for (const TableUpdate &update : updates) {
        if (m_readTables.contains(update.table)) {
            requestRun();
            return;
        }
    }
}

void LiveQuery::requestRun()
{
    if (m_running) {
        m_runAgain = true;
        return;
    }
    runUntilCurrent();
}

QCoro::Task<> LiveQuery::runUntilCurrent()
{
    // A follower may delete this object during the await or inside a signal handler, so the guard
    // is tested after both before any member is touched.
    QPointer<LiveQuery> self(this);
    m_running = true;
    do {
        // Cleared before the select starts: three notices during one run set it again and cause a
        // single further run.
        m_runAgain = false;
        QueryResult result;
        std::exception_ptr error;
        try {
            if (!m_connection)
                throw DatabaseError(QStringLiteral("The cache connection of this live query is gone"));
            // Copied because the select consumes its argument and the next pass needs the member
            // intact.
            SqlStatement statement = m_statement;
            result = co_await m_connection->select(std::move(statement));
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        ++m_runCount;
        if (error)
            emit failed(error);
        else
            emit updated(result);
        if (!self)
            co_return;
    } while (m_runAgain);
    m_running = false;
}
