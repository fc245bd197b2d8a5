#pragma once

#include "api/api_test_support.h"
#include "cache/app_database.h"
#include "cache/repository_clock.h"
#include "core/debug_output.h"
#include "core/moment.h"
#include "peers/devserver_process.h"
#include "peers/wait_until.h"

#include "cache/sql/live_list.h"
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

// Shared steps of the repository tests: a real cache file of the test's own,
// the stand-in service with its request log, a clock the test sets, and the
// debug output captured.
namespace RepositoryTestSupport {

using namespace ApiTestSupport;

// A clock that stands still until the test moves it.
class TestClock {
public:
    TestClock()
        : m_now(std::make_shared<Moment>(Moment::now().wholeSeconds()))
    {
    }

    RepositoryClock clock() const
    {
        const std::shared_ptr<Moment> now = m_now;
        return RepositoryClock([now] { return *now; });
    }
    Moment now() const { return *m_now; }
    void set(const Moment &moment) { *m_now = moment; }

private:
    std::shared_ptr<Moment> m_now;
};

// Collects the debug output while it lives.
class DebugCapture {
public:
    DebugCapture()
    {
        m_previous = DebugOutput::setSink([lines = m_lines](const QString &line) { lines->append(line); });
    }
    ~DebugCapture() { DebugOutput::setSink(m_previous); }
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    const QStringList &lines() const { return *m_lines; }
    bool contains(const QString &line) const { return m_lines->contains(line); }
    bool anyStartsWith(const QString &prefix) const
    {
        for (const QString &line : std::as_const(*m_lines)) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }

private:
    std::shared_ptr<QStringList> m_lines = std::make_shared<QStringList>();
    DebugOutput::Sink m_previous;
};

// The cache file of this test program (its own application name), open and ready.
inline AppDatabase &openCache()
{
    AppDatabase &database = AppDatabase::instance();
    await(database.connection()->ready());
    return database;
}

inline void emptyEveryTable(AppDatabase &database)
{
    for (const TableInfo *table : database.allTables())
        await(database.deleteWhere(*table, std::nullopt));
}

// Ages a row: writes its `last_updated` stamp directly.
inline void setStamp(AppDatabase &database, const QString &table, const QString &id, const Moment &stamp)
{
    const SqlStatement statement{
        QStringLiteral("UPDATE %1 SET \"last_updated\" = ? WHERE \"id\" = ?").arg(quoteIdentifier(table)),
        {stamp.secondsSinceEpoch(), id}};
    await(database.connection()->write(statement, {}));
}

inline qint64 countRows(AppDatabase &database, const QString &table)
{
    const SqlStatement statement{QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(table)), {}};
    return await(database.connection()->select(statement)).scalar().toLongLong();
}

// The requests the stand-in received for one method and path (no query).
inline QJsonArray requestsTo(DevserverProcess &server, const QString &method, const QString &path)
{
    QJsonArray matching;
    for (const QJsonValue &entry : server.requests()) {
        const QJsonObject request = entry.toObject();
        if (request.value(QStringLiteral("method")).toString() == method &&
            request.value(QStringLiteral("path")).toString() == path)
            matching.append(request);
    }
    return matching;
}

inline QString queryValue(const QJsonObject &request, const QString &key)
{
    return QUrlQuery(request.value(QStringLiteral("query")).toString())
        .queryItemValue(key, QUrl::FullyDecoded);
}

// The next `times` requests to the path answer `body` with status 200.
inline void planReply(DevserverProcess &server, const QString &method, const QString &path,
                      const QJsonValue &body, int times = 1)
{
    server.addFault({{QStringLiteral("method"), method},
                     {QStringLiteral("path"), path},
                     {QStringLiteral("status"), 200},
                     {QStringLiteral("body"), body},
                     {QStringLiteral("times"), times}});
}

inline void planFailure(DevserverProcess &server, const QString &method, const QString &path, int status,
                        const QJsonValue &body, int times = 1)
{
    server.addFault({{QStringLiteral("method"), method},
                     {QStringLiteral("path"), path},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("body"), body},
                     {QStringLiteral("times"), times}});
}

// The id of a seeded record: users by user name, the other lists by position.
inline QString seededUserId(DevserverProcess &server, const QString &username)
{
    for (const QJsonValue &user : server.data().value(QStringLiteral("users")).toArray()) {
        if (user.toObject().value(QStringLiteral("username")).toString() == username)
            return user.toObject().value(QStringLiteral("_id")).toString();
    }
    return {};
}

inline QJsonArray seeded(DevserverProcess &server, const QString &list)
{
    return server.data().value(list).toArray();
}

// Waits until the list has delivered `deliveries` lists; a failure ends the wait.
inline bool waitForDelivery(LiveListBase *list, int deliveries)
{
    QString failure;
    const QMetaObject::Connection watch = QObject::connect(
        list, &LiveListBase::failed, list, [&failure](const QString &text) { failure = text; });
    const bool delivered = waitUntil([&] { return list->deliveries() >= deliveries || !failure.isEmpty(); });
    QObject::disconnect(watch);
    if (!failure.isEmpty())
        qWarning("live list failed: %s", qPrintable(failure));
    return delivered && failure.isEmpty();
}

// The most threads the process ran beyond those it had at the start, sampled
// every millisecond of the event loop while it lives. Each thread a process
// ever ran at once keeps a heap arena of its own until the process ends.
class ThreadPeak {
public:
    ThreadPeak()
        : m_before(threadCount())
        , m_peak(m_before)
    {
        QObject::connect(&m_sampling, &QTimer::timeout, [this] { m_peak = std::max(m_peak, threadCount()); });
        m_sampling.start(1);
    }
    ThreadPeak(const ThreadPeak &) = delete;
    ThreadPeak &operator=(const ThreadPeak &) = delete;

    int extra() const { return m_peak - m_before; }

    // The threads of this process now, as the kernel counts them.
    static int threadCount()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Threads:"))
                return line.mid(8).trimmed().toInt();
        }
        return 0;
    }

private:
    int m_before;
    int m_peak;
    QTimer m_sampling;
};

// A loopback address where nothing listens: a port that was free a moment ago.
inline QString closedLoopbackUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// While it lives, the service cannot be reached: the configuration names a
// loopback port where nothing listens, as when the service is down.
class UnreachableService {
public:
    explicit UnreachableService(DevserverProcess &server)
        : m_server(server)
    {
        configureFor(closedLoopbackUrl());
    }
    ~UnreachableService() { configureFor(m_server.baseUrl()); }
    UnreachableService(const UnreachableService &) = delete;
    UnreachableService &operator=(const UnreachableService &) = delete;

private:
    DevserverProcess &m_server;
};

// What every refresh meets until the test's faults are cleared: a service
// that cannot be reached (its port is closed) for status 0, otherwise that
// status at `path` of the stand-in.
inline std::unique_ptr<UnreachableService> planRefreshFault(DevserverProcess &server, const QString &path,
                                                            int status)
{
    if (status == 0)
        return std::make_unique<UnreachableService>(server);
    server.addFault(
        {{QStringLiteral("method"), QStringLiteral("GET")},
         {QStringLiteral("path"), path},
         {QStringLiteral("status"), status},
         {QStringLiteral("body"), QJsonObject{{QStringLiteral("message"), QStringLiteral("REFUSED")}}}});
    return nullptr;
}

// Starts the stand-in, points the configuration at it and signs ana in.
inline bool startSignedIn(DevserverProcess &server, const char *application)
{
    useTestIdentity(application);
    if (!server.start())
        return false;
    configureFor(server.baseUrl());
    storeSessionOf(server, QStringLiteral("ana"), QStringLiteral("ana-demo-pass"));
    return true;
}

} // namespace RepositoryTestSupport
