/*
 * Checks that routingLogger gives each thread one lasting logger, whose lines go both to the debug
 * output and to a history of its own. The first test captures the output through a replaced sink,
 * the second compares the loggers of two threads.
 */
#include "core/debug_output.h"
#include "core/routing_logger.h"

#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

class TestRoutingLogger : public QObject {
    Q_OBJECT

private slots:
    void oneInstanceWritesToTheDebugOutput()
    {
        QStringList lines;
        const auto previous = DebugOutput::setSink([&](const QString &line) { lines << line; });
        routingLogger().debug(u"block reply"_s);
        routingLogger().error(u"unblock failed"_s);
        // The sink refers to the local list, so it is taken out before the checks, which return
        // from the function on failure.
        DebugOutput::setSink(previous);

        QCOMPARE(&routingLogger(), &routingLogger());
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).contains(u"block reply"_s));
        QVERIFY(lines.at(1).startsWith(u"[error]"_s));
        const QList<LogEntry> &history = routingLogger().history();
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(1).level, LogLevel::error);
        QCOMPARE(history.at(1).message, u"unblock failed"_s);
    }

    // A worker thread's lines go to an instance of its own, never into the UI
    // thread's history.
    void aWorkerThreadHasItsOwnInstance()
    {
        Logger *mainLogger = &routingLogger();
        // The logger outlives a test, so its history may already hold entries; the later check
        // compares with this size, not with zero.
        const qsizetype mainHistory = mainLogger->history().size();
        bool distinct = false;
        qsizetype workerHistory = 0;
        QThread *worker = QThread::create([&] {
            distinct = &routingLogger() != mainLogger;
            routingLogger().debug(u"Fetching games for platform 187, skip: 1"_s);
            workerHistory = routingLogger().history().size();
        });
        worker->start();
        // Waiting also makes the worker's writes to the captured locals visible to the checks
        // below.
        QVERIFY(worker->wait(10000));
        delete worker;

        QVERIFY(distinct);
        QCOMPARE(workerHistory, 1);
        QCOMPARE(mainLogger->history().size(), mainHistory);
    }
};

QTEST_GUILESS_MAIN(TestRoutingLogger)
#include "tst_routing_logger.moc"
